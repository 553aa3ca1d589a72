// placement_answers.cpp: the placement's questions put to the window and answered through the
// job's hand-over between the threads.
#include "job/placement_answers.h"

#include <cstdint>

#include "job/host.h"
#include "job/job_state.h"

// The placement acts on the window's answers as they are left in stop_state.
static_assert(static_cast<int>(kPlacementRunOn) == kStopRun && static_cast<int>(kPlacementStop) == kStopStop &&
                  static_cast<int>(kPlacementRetry) == kStopRetry,
              "the placement's answers are the window's stop states");

namespace {

int AnswerFileError(const char* full_path, int error) {
  decision = AskAboutText(WM_JOB_FILE_ERROR, full_path, error);
  return decision;
}

int AnswerStepFailed(const char* full_path, const char* format, int error) {
  operation_error = error;
  decision = AskAboutText(WM_JOB_OPERATION_FAILED, full_path, reinterpret_cast<intptr_t>(format));
  return decision;
}

// Retry was answered and the step then went through: neither the answer nor the window's state
// may stop the walk.
void RetryWentThrough() {
  if (decision != kStopRetry) return;
  decision = 0;
  stop_state = kStopRun;
}

void StopRun() { decision = kStopStop; }

const PlacementQuestions kJobQuestions = {AnswerFileError, AnswerStepFailed, RetryWentThrough, StopRun};

}  // namespace

const PlacementQuestions& JobPlacementQuestions() { return kJobQuestions; }
