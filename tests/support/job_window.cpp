// job_window.cpp: the test window thread: the job's queue of messages and their one handler.
#include "tests/support/job_window.h"

#include <mutex>

#include "job/job_queue.h"
#include "job/window_side.h"
#include "tests/support/scripted_host.h"

std::function<void(const JobMessage&)> job_window_after;
int job_window_finish_reason = -1;
RunResults job_window_results;

namespace {
// The test window's message queue, as the window has one for the process.
JobQueue& WindowQueue() {
  static JobQueue queue;
  return queue;
}

void RecordFinish(const JobMessage& message) {
  if (message.message != WM_JOB_FINISHED) return;
  job_window_finish_reason = static_cast<int>(message.wparam);
  job_window_results = ResultsOf(message);
}

void AfterHandled(const JobMessage& message) {
  if (job_window_after) job_window_after(message);
}

// The test window shows its status texts through the scripted host, as zolvane-cli does.
const JobFrontEnd kTestFrontEnd = {nullptr, RecordFinish, AfterHandled};

void Dispatch(const JobMessage& message) { HandleJobMessage(message, kTestFrontEnd); }
}  // namespace

void OpenJobWindow() {
  ResetScriptedHost();
  WindowQueue().Reset(Dispatch);
  job_window_after = nullptr;
  job_window_finish_reason = -1;
  job_window_results = RunResults{};
  std::lock_guard<std::mutex> hold(scripted_host.lock);
  scripted_host.to_window = [](unsigned message, uintptr_t wparam, intptr_t lparam, bool sent) {
    JobMessage job_message{message, wparam, lparam, sent};
    if (sent)
      WindowQueue().Send(job_message);
    else
      WindowQueue().Post(job_message);
  };
}

void CloseJobWindow() {
  {
    std::lock_guard<std::mutex> hold(scripted_host.lock);
    scripted_host.to_window = nullptr;
  }
  WindowQueue().Close();
  job_window_after = nullptr;
}

bool PumpJobMessage(long bound_ms) {
  JobMessage message;
  if (!WindowQueue().Take(&message, bound_ms)) return false;
  Dispatch(message);
  WindowQueue().Handled();
  return true;
}

bool PumpUntilFinished(long bound_ms) {
  // bound_ms applies to each wait, not to the whole run.
  while (job_window_finish_reason < 0) {
    if (!PumpJobMessage(bound_ms)) return false;
  }
  return true;
}

bool PumpUntilStatus(const std::string& text, long bound_ms) {
  for (;;) {
    // Only lines added while this message was handled or awaited count, so an equal text from
    // earlier does not end the wait.
    size_t before = StatusLines().size();
    if (!PumpJobMessage(bound_ms)) return false;
    std::vector<std::string> lines = StatusLines();
    for (size_t i = before; i < lines.size(); ++i)
      if (lines[i] == text) return true;
  }
}

std::vector<std::string> StatusLines() {
  std::vector<std::string> lines;
  for (const auto& call : HostCallsOf("status")) lines.push_back(call.text);
  return lines;
}
