// job_window.cpp: the test window thread: a queue of the job's messages and their dispatch.
#include "tests/support/job_window.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "job/host.h"
#include "job/job_control.h"
#include "job/job_state.h"
#include "job/status_text.h"
#include "tests/support/scripted_host.h"

std::function<void(const JobMessage&)> job_window_after;
int job_window_finish_reason = -1;

namespace {
struct Pending {
  JobMessage message;
  bool done = false;
};

std::mutex queue_lock;
std::condition_variable queue_changed;
std::deque<std::shared_ptr<Pending>> queue;
std::thread::id window_thread;
bool window_open = false;

void Dispatch(const JobMessage& message) {
  switch (message.message) {
    case WM_JOB_STATUS: {
      char text[256];
      ReadStatusText(message.wparam, text, sizeof text);
      HostSetStatusLine(text);
      break;
    }
    case WM_JOB_FILE_ERROR:
      OnFileError(reinterpret_cast<const char*>(message.wparam), static_cast<int>(message.lparam));
      break;
    case WM_JOB_OPERATION_FAILED:
      OnOperationFailed(reinterpret_cast<const char*>(message.wparam),
                        reinterpret_cast<const char*>(message.lparam));
      break;
    case WM_JOB_FINISHED:
      job_window_finish_reason = static_cast<int>(message.wparam);
      OnJobFinished(static_cast<int>(message.wparam));
      break;
    default:
      break;
  }
  if (job_window_after) job_window_after(message);
}

// A send from the window thread itself is handled at once, as SendMessage does.
void Arrive(unsigned message, uintptr_t wparam, intptr_t lparam, bool sent) {
  auto pending = std::make_shared<Pending>();
  pending->message = {message, wparam, lparam, sent};
  std::unique_lock<std::mutex> hold(queue_lock);
  if (sent && std::this_thread::get_id() == window_thread) {
    hold.unlock();
    Dispatch(pending->message);
    return;
  }
  queue.push_back(pending);
  queue_changed.notify_all();
  if (!sent) return;
  queue_changed.wait(hold, [&] { return pending->done || !window_open; });
}
}  // namespace

void OpenJobWindow() {
  ResetScriptedHost();
  {
    std::lock_guard<std::mutex> hold(queue_lock);
    queue.clear();
    window_thread = std::this_thread::get_id();
    window_open = true;
  }
  job_window_after = nullptr;
  job_window_finish_reason = -1;
  std::lock_guard<std::mutex> hold(scripted_host.lock);
  scripted_host.on_message = [](unsigned message, uintptr_t wparam, intptr_t lparam) {
    // The scripted host does not say which of the two it was; the kind it recorded last does.
    bool sent = false;
    {
      std::lock_guard<std::mutex> calls(scripted_host.lock);
      for (auto it = scripted_host.calls.rbegin(); it != scripted_host.calls.rend(); ++it) {
        if (it->kind == "post" || it->kind == "send") {
          if (it->message == message && it->wparam == wparam && it->lparam == lparam) sent = it->kind == "send";
          break;
        }
      }
    }
    Arrive(message, wparam, lparam, sent);
  };
}

void CloseJobWindow() {
  {
    std::lock_guard<std::mutex> hold(scripted_host.lock);
    scripted_host.on_message = nullptr;
  }
  std::lock_guard<std::mutex> hold(queue_lock);
  window_open = false;
  queue.clear();
  queue_changed.notify_all();
  job_window_after = nullptr;
}

bool PumpJobMessage(long bound_ms) {
  std::shared_ptr<Pending> pending;
  {
    std::unique_lock<std::mutex> hold(queue_lock);
    if (!queue_changed.wait_for(hold, std::chrono::milliseconds(bound_ms), [] { return !queue.empty(); }))
      return false;
    pending = queue.front();
    queue.pop_front();
  }
  Dispatch(pending->message);
  if (pending->message.sent) {
    std::lock_guard<std::mutex> hold(queue_lock);
    pending->done = true;
    queue_changed.notify_all();
  }
  return true;
}

bool PumpUntilFinished(long bound_ms) {
  while (job_window_finish_reason < 0) {
    if (!PumpJobMessage(bound_ms)) return false;
  }
  return true;
}

bool PumpUntilStatus(const std::string& text, long bound_ms) {
  for (;;) {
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
