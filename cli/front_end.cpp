// front_end.cpp: the loop of zolvane-cli's main thread, which plays the main window's part.
#include "cli/front_end.h"

#include <string>

#include "cli/cli_settings.h"
#include "cli/error_words.h"
#include "cli/standard_output.h"
#include "cli/terminal_host.h"
#include "cli/terminal_io.h"
#include "engine/placement/full_path.h"
#include "job/activity_log.h"
#include "job/host.h"
#include "job/job_control.h"
#include "job/job_handover.h"
#include "job/job_messages.h"
#include "job/job_queue.h"
#include "job/run_results.h"
#include "job/window_side.h"
#include "job/window_state.h"
#include "platform/platform.h"

namespace {

// How long the loop waits for a message before it looks at Ctrl+C and redraws the time.
constexpr long kLoopTickMs = 100;
// Room for the full path of a reported page: more than any path the walk can make.
constexpr size_t kReportedPathSize = 4096;

// The loop's side of the one run a zolvane-cli process makes, reached from the window side's
// hooks (kTerminalFrontEnd), which carry no context. Written on the loop's thread only, reset when
// the run starts.
struct LoopState {
  // A Stop whose pause ran out: the worker parks at its next checkpoint, and nobody may be there to
  // press Ctrl+C again, so the loop asks as soon as it has parked.
  bool stop_pending = false;
  // Files that failed and were passed over. The walk counts the pages it could not process, but a
  // page left unchanged after an ignored placement step counts there as done; the exit status
  // counts both, so that a script never reads such a run as a clean success.
  int files_passed_over = 0;
  // A request to end the process has been turned into a stop (or found the run past stopping).
  bool end_request_taken = false;
};
LoopState loop;

// The failing page or directory by its full path: the worker is parked at its question, so the
// current directory is the one its name was given in. Only the bare name where no full path fits.
std::string FullPathOfReported(const char* path) {
  char full[kReportedPathSize];
  FormFullPath(path, full, sizeof full);
  return full;
}

// What a failed step's question says it could not do: its first line without the colon.
std::string StepOfQuestion(const char* format) {
  std::string step = format ? format : "";
  step = step.substr(0, step.find('\n'));
  if (!step.empty() && step.back() == ':') step.pop_back();
  return step;
}

// Every failure is named on standard error with the system's reason in words, whether it is then
// asked about, skipped by the mode, or logged.
void NameFileError(const char* path, int error_number) {
  TerminalNameFailure(FullPathOfReported(path).c_str(), ErrorInWords(error_number));
}

void NameFailedStep(const char* path, const char* format, int error_number) {
  bool directory_creation = StepOfQuestion(format).find("create the following directory") != std::string::npos;
  TerminalNameFailure(FullPathOfReported(path).c_str(),
                      StepOfQuestion(format) + ": " + ErrorInWords(error_number, directory_creation));
}

bool WorkerEnded() { return PlatWaitThread(worker_thread, 0) == kPlatWaitSignalled; }

void StopCommand() {
  TerminalBeginStopCommand();
  OnStopCommand();
  bool asked = TerminalEndStopCommand();
  loop.stop_pending = stop_state.load() == kStopStop && !asked && !WorkerEnded();
  if (stop_state.load() == kStopRun) TerminalRunGoesOn();
}

// The terminal's own part in the job's messages: every failure is named on standard error before
// it is handled, and the files passed over are counted once its answer is known.
void NameFailure(const JobMessage& message) {
  const char* path = reinterpret_cast<const char*>(message.wparam);
  if (message.message == WM_JOB_FILE_ERROR)
    NameFileError(path, static_cast<int>(message.lparam));
  else if (message.message == WM_JOB_OPERATION_FAILED)
    NameFailedStep(path, reinterpret_cast<const char*>(message.lparam), operation_error);
}

void CountPassedOver(const JobMessage& message) {
  if (message.message == WM_JOB_FILE_ERROR) ++loop.files_passed_over;
  // Ignore leaves the page as it was (or without its backup); Retry and Abort are not that.
  if (message.message == WM_JOB_OPERATION_FAILED && stop_state.load() == kStopRun) ++loop.files_passed_over;
}

const JobFrontEnd kTerminalFrontEnd = {nullptr, NameFailure, CountPassedOver};

// True for the run's end, whose results go to *results.
bool DispatchJobMessage(const JobMessage& message, RunResults* results) {
  const bool finished = HandleJobMessage(message, kTerminalFrontEnd);
  if (finished && results) *results = ResultsOf(message);
  return finished;
}

// A message sent from the loop's own thread.
void DispatchSentOnLoop(const JobMessage& message) { DispatchJobMessage(message, nullptr); }

// A page's unified diff, written on standard output as the preview goes. A failed write ends the
// run at its next safe point (the loop sees it), and the diffs after it are not written.
void WriteDiff(const char* text, size_t length, void*) { OutputWrite(text, length); }

// The link report on standard output (--report -).
int WriteReport(const char* text, size_t length, void*) { return OutputWrite(text, length) ? 0 : OutputFailure(); }

// The prepared request with the terminal's sinks: the diff and a report on standard output.
RunRequest RequestFor(const PreparedJob& job) {
  RunRequest request = job.request;
  if (job.report_to_stdout) request.report_sink = WriteReport;
  if (job.diff) request.diff_sink = WriteDiff;
  return request;
}

// Handles whatever is queued, without waiting; true once the end of the run has been handled.
bool DrainQueue(RunResults* results) {
  JobMessage message;
  bool finished = false;
  while (!finished && TerminalQueue().Take(&message, 0)) {
    finished = DispatchJobMessage(message, results);
    TerminalQueue().Handled();
  }
  return finished;
}

}  // namespace

int FilesPassedOver() { return loop.files_passed_over; }

int RunJobFromTerminal(const PreparedJob& job, RunResults* results) {
  *results = RunResults{};
  TerminalQueue().Reset(DispatchSentOnLoop);
  loop.stop_pending = false;
  loop.files_passed_over = 0;
  loop.end_request_taken = false;
  TerminalSetInterruptsHandled(TermInterruptCount());
  TerminalRunGoesOn();

  // As the window's Start does once its checks have passed.
  FixCommandLineSettings(job.settings);
  if (LaunchJob(RequestFor(job)) != 0) return kWorkerFailed;

  bool finished = false;
  while (!finished) {
    JobMessage message;
    if (TerminalQueue().Take(&message, kLoopTickMs)) {
      finished = DispatchJobMessage(message, results);
      TerminalQueue().Handled();
    }
    if (finished) break;
    int interrupts = TermInterruptCount();
    bool can_stop = stop_state.load() == kStopRun || loop.stop_pending;
    if (TerminalEndWanted() && !loop.end_request_taken) {
      // Like a confirmed stop: the page under way is finished, the log gets its summary.
      loop.end_request_taken = true;
      TerminalSetInterruptsHandled(interrupts);
      if (can_stop) StopCommand();
    } else if (interrupts > TerminalInterruptsHandled()) {
      TerminalSetInterruptsHandled(interrupts);
      if (can_stop) StopCommand();
    } else if (loop.stop_pending && stop_state.load() == kStopStop &&
               PlatWaitEvent(paused_event, 0) == kPlatWaitSignalled) {
      // A question the worker posted before it parked is handled first; it may take the signal.
      finished = DrainQueue(results);
      if (!finished && PlatWaitEvent(paused_event, 0) == kPlatWaitSignalled) StopCommand();
    }
    TerminalRedraw(false);
  }
  TerminalFinishLine();

  // WM_JOB_FINISHED is the worker's last act: it ends at once, and the process must not end while
  // it might still be placing a file.
  PlatWaitThread(worker_thread, kPlatInfinite);
  int code = kWorkerFailed;
  if (!PlatThreadExitCode(worker_thread, &code)) code = kWorkerFailed;
  if (code == kWorkerFinished && loop.files_passed_over > 0) code = kWorkerFileErrors;
  // Asked to end, the run ends as stopped, whichever question the stop answered.
  if (loop.end_request_taken && code == kWorkerStoppedAutomatically) code = kWorkerStopped;
  return code;
}
