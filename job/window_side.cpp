// window_side.cpp: the window side of a run, shared by the window, zolvane-cli and the tests.
#include "job/window_side.h"

#include "job/host.h"
#include "job/job_control.h"
#include "job/job_messages.h"
#include "job/job_run.h"
#include "job/run_results.h"
#include "job/status_text.h"
#include "job/window_state.h"

namespace {
constexpr int kStatusReadSize = 256;  // a status text and its terminator, with room to spare

// The text arrives as the integer the message carried in wparam. A front end's show_status
// receives that value unread and replaces the default path entirely, so the host's status line is
// then left alone.
void ShowStatus(uintptr_t text, const JobFrontEnd& front_end) {
  if (front_end.show_status) {
    front_end.show_status(text);
    return;
  }
  char shown[kStatusReadSize];
  ReadStatusText(text, shown, sizeof shown);
  HostSetStatusLine(shown);
}
}  // namespace

// The before and after hooks also run for a message the switch doesn't know, which is otherwise
// ignored and gives false.
bool HandleJobMessage(const JobMessage& message, const JobFrontEnd& front_end) {
  if (front_end.before) front_end.before(message);
  bool finished = false;
  switch (message.message) {
    case WM_JOB_STATUS:
      ShowStatus(message.wparam, front_end);
      break;
    case WM_JOB_FILE_ERROR:
      OnFileError(reinterpret_cast<const char*>(message.wparam), static_cast<int>(message.lparam));
      break;
    case WM_JOB_OPERATION_FAILED:
      OnOperationFailed(reinterpret_cast<const char*>(message.wparam), reinterpret_cast<const char*>(message.lparam));
      break;
    case WM_JOB_FINISHED:
      OnJobFinished(static_cast<int>(message.wparam), ResultsOf(message));
      // Noted in a flag instead of returned here, so that the after hook still runs for the run's
      // last message.
      finished = true;
      break;
    default:
      break;
  }
  if (front_end.after) front_end.after(message);
  return finished;
}

int LaunchJob(const RunRequest& request) {
  // Set ahead of StartJob, so that the time and the flag are in place before a worker can run.
  job_start_time = PlatNow();
  job_running = 1;
  HostSetIdleState(0);
  // On success job_running stays 1 when this returns.
  if (StartJob(request) == 0) return 0;
  // Idle again, so that Start can be tried once more.
  HostMessageBox("An attempt to start processing has failed. The most likely reason is that the system "
                 "is low on resources. You could close one or more programs and try again. If the "
                 "error persists and you have enough resources, please contact the author.",
                 "Failed to start processing", kBoxOk | kBoxIconError);
  // Until the box returns, the flag and the busy look still stand; job_start_time keeps the failed
  // attempt's time.
  HostSetIdleState(1);
  job_running = 0;
  return 1;
}
