// job_control.cpp: the window's side of a run: Stop, the worker's questions, the end of the run.
#include "job/job_control.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "job/activity_log.h"
#include "job/failed_entries.h"
#include "job/host.h"
#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/live_settings.h"
#include "job/run_record.h"
#include "job/run_results.h"
#include "job/window_state.h"
#include "platform/platform.h"

JobWaits job_waits;

namespace {
constexpr int kQuestionTextSize = 2048;
constexpr int kTimeStatusSize = 55;
// The exit code that stands for a worker that did not end in time.
constexpr int kWorkerDidNotEnd = 77;
// A run longer than this many whole seconds ends with a beep, when the user wants one.
constexpr long long kLongWorkSeconds = 30;

bool WorkerEnded() { return PlatWaitThread(worker_thread, 0) == kPlatWaitSignalled; }

// The status line with the local time put into format ("%I:%M %p").
void SetTimedStatus(const char* format) {
  time_t now = PlatNow();
  struct tm local;
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[kTimeStatusSize];
  if (strftime(text, sizeof text, format, &local) == 0) text[0] = '\0';
  HostSetStatusLine(text);
}

// The worker signals paused_event right after it has posted its question; without that signal
// there is nobody to answer.
bool QuestionSignalled() {
  if (PlatWaitEvent(paused_event, job_waits.question_ms) == kPlatWaitSignalled) return true;
  HostMessageBox(
      "This is a very weird problem which should NOT happen. The worker thread has reported a problem, asked "
      "the main thread to stop but didn't signal a \"paused processing\" event. It REALLY SHOULD signal that "
      "event because it is supposed to signal it right after it reports a problem. Please notify the author "
      "of this problem because this is really weird.",
      "A really weird weird error", kBoxOk | kBoxIconError);
  return false;
}

// What an answer to a worker's question does: the stop state the worker goes on with and the
// status text that says so.
struct AnswerOutcome {
  int answer;
  int stop_state;
  const char* status;
};

// One kind of question: how it is asked, the answers the Skip and Stop modes give without asking,
// and the answers that let the run go on; any other answer aborts it.
struct QuestionKind {
  const char* caption;
  unsigned box_type;
  int skip_answer;
  int stop_answer;
  AnswerOutcome going_on[2];
  int going_on_count;
};

// Only a plain Yes goes on.
const QuestionKind kFileErrorQuestion = {
    "An error encountered, skip and continue?",
    kBoxYesNo | kBoxIconQuestion,
    kAnswerYes,
    kAnswerNo,
    {{kAnswerYes, kStopRun, "Skipping the file..."}, {0, 0, nullptr}},
    1,
};

// Anything but Retry or Ignore aborts.
const QuestionKind kOperationFailedQuestion = {
    "An error happened",
    kBoxAbortRetryIgnore | kBoxIconQuestion | kBoxDefaultButton2,
    kAnswerIgnore,
    kAnswerAbort,
    {{kAnswerRetry, kStopRetry, "Retrying..."}, {kAnswerIgnore, kStopRun, "Skipping the file..."}},
    2,
};

constexpr char kFileErrorFormat[] =
    "An error during processing this file has happened:\n\n%s\nError: %s\n\nSkip this file and "
    "continue processing?";

// The window's side of a question the worker has posted and is parked at: logged, answered by the
// error-handling mode or by the user, and the worker let go with the answer in stop_state.
// format takes the path and the error's text.
void AnswerQuestion(const QuestionKind& kind, const char* path, int error_number, const char* format) {
  HostSetStatusLine("An error happened...");
  if (LiveLogging()) LogFileError(path, error_number);
  if (!QuestionSignalled()) return;
  PlatResetEvent(paused_event);

  int answer;
  switch (LiveCorruptFilesAction()) {
    case kErrorsSkip:
      answer = kind.skip_answer;
      break;
    case kErrorsStop:
      answer = kind.stop_answer;
      break;
    default: {
      char text[kQuestionTextSize];
      snprintf(text, sizeof text, format, path, ErrorText(error_number));
      answer = HostMessageBox(text, kind.caption, kind.box_type);
      break;
    }
  }

  AnswerOutcome outcome = {answer, kStopStop, "Aborting..."};
  for (int i = 0; i < kind.going_on_count; ++i)
    if (kind.going_on[i].answer == answer) outcome = kind.going_on[i];
  // A file passed over is named in the run's closing box.
  if (outcome.stop_state == kStopRun && run_in_hand) run_in_hand->failed.Record(path);
  stop_state.store(outcome.stop_state);
  HostSetStatusLine(outcome.status);
  PlatSetEvent(continue_event);
}
}  // namespace

void OnStopCommand() {
  // Past the processing pass, or with the worker gone, there is nothing left to stop.
  if (stop_state.load() == kStopScanDone) return;
  if (WorkerEnded()) return;
  HostSetStatusLine("Pausing processing...");
  stop_state.store(kStopStop);
  // The worker parks at its next checkpoint, after the file it is converting (with the pool, once
  // every thread has finished its page); it may be waiting on the pool for room.
  WakeForStop();
  if (PlatWaitEvent(paused_event, job_waits.pause_ms) != kPlatWaitSignalled) {
    HostMessageBox(
        "Failed to pause the processing engine. Please try again or if you keep getting this error please "
        "contact the author because this is a quite weird error. In any case, try clicking on Stop again.",
        "Failed to pause the worker thread", kBoxOk | kBoxIconError);
    return;
  }
  PlatResetEvent(paused_event);
  // Only a plain No resumes; any other answer leaves the stop in force.
  int answer = HostMessageBox("The processing is paused. Would you like to stop the processing? ",
                              "Processing paused, stop it?", kBoxYesNo | kBoxIconQuestion);
  if (answer == kAnswerNo) {
    stop_state.store(kStopRun);
    HostSetStatusLine("Resuming...");
  }
  PlatSetEvent(continue_event);
}

void OnFileError(const char* path, int error_number) {
  // A stop under way answers this question too.
  if (WorkerEnded() || stop_state.load() != kStopRun) return;
  AnswerQuestion(kFileErrorQuestion, path, error_number, kFileErrorFormat);
}

void OnOperationFailed(const char* path, const char* format) {
  if (WorkerEnded()) return;
  AnswerQuestion(kOperationFailedQuestion, path, operation_error, format);
}

void OnJobFinished(int reason, const RunResults& results) {
  // The worker posts this as its last act.
  int exit_code = kWorkerDidNotEnd;
  if (PlatWaitThread(worker_thread, job_waits.finish_ms) == kPlatWaitSignalled) {
    int code;
    if (PlatThreadExitCode(worker_thread, &code)) exit_code = code;
  }

  // Only a log this run opened gets its summary.
  if (LogIsOpen()) {
    const JobStatistics& counts = results.counts;
    int error = LogStop(reason, counts.files_found, counts.bytes_processed, counts.urls_converted);
    if (error == ENOSPC) {
      HostMessageBox(
          "Out of disk space while writing to the log file. Please free up the disk space (e.g. delete unused "
          "or temporary files) and try again.",
          "Out of disk space", kBoxOk | kBoxIconError);
    } else if (error != 0) {
      HostMessageBox("An error happened while trying to close the log file.", "Failed to close the log file",
                     kBoxOk | kBoxIconError);
    }
  }

  if (LiveLongWorkBeep() && static_cast<long long>(difftime(PlatNow(), job_start_time)) > kLongWorkSeconds) HostBeep();

  switch (exit_code) {
    case kWorkerFinished:
      SetTimedStatus("Finished processing (%I:%M %p)...");
      break;
    case kWorkerFailed:
    case kWorkerStopped:
    case kWorkerFileErrors:
    case kWorkerDidNotEnd:
      SetTimedStatus("Stopped processing (%I:%M %p)...");
      break;
    case kWorkerNoFiles:
      HostMessageBox("No files matching the filter found.", "No files found", kBoxOk | kBoxIconInformation);
      HostSetStatusLine("");
      break;
    case kWorkerStoppedAutomatically:
      SetTimedStatus("Automatically aborted processing (%I:%M %p)...");
      break;
    default:
      break;
  }

  // The bar empty and the window idle: the run is over for the user.
  HostResetProgress();
  HostSetIdleState(1);
  job_running = 0;
}
