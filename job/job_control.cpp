// job_control.cpp: the window's side of a run: Stop, the worker's questions, the end of the run.
#include "job/job_control.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "job/live_settings.h"
#include "job/activity_log.h"
#include "job/host.h"
#include "job/job_state.h"
#include "platform/platform.h"

JobWaits job_waits;

namespace {
constexpr int kQuestionTextSize = 2048;
constexpr int kTimeStatusSize = 55;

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
}  // namespace

void OnStopCommand() {
  // 1., 2.
  if (stop_state.load() == kStopScanDone) return;
  if (WorkerEnded()) return;
  // 3.
  HostSetStatusLine("Pausing processing...");
  stop_state.store(kStopStop);
  // 4. The worker parks at its next checkpoint, after the file it is converting.
  if (PlatWaitEvent(paused_event, job_waits.pause_ms) != kPlatWaitSignalled) {
    HostMessageBox(
        "Failed to pause the processing engine. Please try again or if you keep getting this error please "
        "contact the author because this is a quite weird error. In any case, try clicking on Stop again.",
        "Failed to pause the worker thread", kBoxOk | kBoxIconError);
    return;
  }
  // 5.
  PlatResetEvent(paused_event);
  // 6., 7. Only a plain No resumes; any other answer leaves the stop in force.
  int answer = HostMessageBox("The processing is paused. Would you like to stop the processing? ",
                              "Processing paused, stop it?", kBoxYesNo | kBoxIconQuestion);
  if (answer == kAnswerNo) {
    stop_state.store(kStopRun);
    HostSetStatusLine("Resuming...");
  }
  // 8.
  PlatSetEvent(continue_event);
}

void OnFileError(const char* path, int error_number) {
  // 1. A stop under way answers this question too.
  if (WorkerEnded() || stop_state.load() != kStopRun) return;
  // 2., 3.
  HostSetStatusLine("An error happened...");
  if (LiveLogging()) LogFileError(path, error_number);
  // 4., 5.
  if (!QuestionSignalled()) return;
  PlatResetEvent(paused_event);
  // 6.
  int answer;
  switch (LiveCorruptFilesAction()) {
    case kErrorsSkip:
      answer = kAnswerYes;
      break;
    case kErrorsStop:
      answer = kAnswerNo;
      break;
    default: {
      char text[kQuestionTextSize];
      snprintf(text, sizeof text,
               "An error during processing this file has happened:\n\n%s\nError: %s\n\nSkip this file and "
               "continue processing?",
               path, ErrorText(error_number));
      answer = HostMessageBox(text, "An error encountered, skip and continue?", kBoxYesNo | kBoxIconQuestion);
      break;
    }
  }
  // 7. Only a plain Yes goes on.
  if (answer == kAnswerYes) {
    stop_state.store(kStopRun);
    HostSetStatusLine("Skipping the file...");
  } else {
    stop_state.store(kStopStop);
    HostSetStatusLine("Aborting...");
  }
  // 8.
  PlatSetEvent(continue_event);
}

void OnOperationFailed(const char* path, const char* format) {
  // 1.
  if (WorkerEnded()) return;
  // 2., 3.
  HostSetStatusLine("An error happened...");
  if (LiveLogging()) LogFileError(path, operation_error);
  // 4., 5.
  if (!QuestionSignalled()) return;
  PlatResetEvent(paused_event);
  // 6.
  int answer;
  switch (LiveCorruptFilesAction()) {
    case kErrorsSkip:
      answer = kAnswerIgnore;
      break;
    case kErrorsStop:
      answer = kAnswerAbort;
      break;
    default: {
      char text[kQuestionTextSize];
      snprintf(text, sizeof text, format, path, ErrorText(operation_error));
      answer = HostMessageBox(text, "An error happened",
                              kBoxAbortRetryIgnore | kBoxIconQuestion | kBoxDefaultButton2);
      break;
    }
  }
  // 7. Anything but Retry or Ignore aborts.
  if (answer == kAnswerRetry) {
    stop_state.store(kStopRetry);
    HostSetStatusLine("Retrying...");
  } else if (answer == kAnswerIgnore) {
    stop_state.store(kStopRun);
    HostSetStatusLine("Skipping the file...");
  } else {
    stop_state.store(kStopStop);
    HostSetStatusLine("Aborting...");
  }
  // 8.
  PlatSetEvent(continue_event);
}

void OnJobFinished(int reason) {
  // The worker posts this as its last act; one that did not end in time counts as not ended.
  int exit_code = kWorkerNotEndedExitCode;
  if (PlatWaitThread(worker_thread, job_waits.finish_ms) == kPlatWaitSignalled) {
    int code;
    if (PlatThreadExitCode(worker_thread, &code)) exit_code = code;
  }

  // 2. Only a log this run opened gets its summary.
  if (LogIsOpen()) {
    int error = LogStop(reason, job_statistics.files_found, job_statistics.bytes_processed,
                        job_statistics.urls_converted);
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

  // 3. More than 30 whole seconds.
  if (LiveLongWorkBeep() && static_cast<long long>(difftime(PlatNow(), job_start_time)) > 30) HostBeep();

  // 4.
  switch (exit_code) {
    case kWorkerFinished:
      SetTimedStatus("Finished processing (%I:%M %p)...");
      break;
    case kWorkerFailed:
    case kWorkerStopped:
    case kWorkerFileErrors:
    case kWorkerNotEndedExitCode:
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

  // 5., 6., 7.
  HostResetProgress();
  HostSetIdleState(1);
  job_running = 0;
}
