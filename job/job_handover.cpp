// job_handover.cpp: the worker's side of a question, and the wake-up a Stop calls.
#include "job/job_handover.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "job/host.h"

namespace {
// The wake-up a Stop calls, and its lock, which keeps the wake's owner from going while it runs.
std::mutex stop_wake_lock;
void (*stop_wake)(void*) = nullptr;
void* stop_wake_context = nullptr;

// Question texts whose wait failed: the window may still read them, so they are kept to the
// process's end rather than freed while it does.
std::mutex retired_lock;
std::vector<std::unique_ptr<char[]>>& RetiredTexts() {
  static std::vector<std::unique_ptr<char[]>> texts;
  return texts;
}

void Retire(std::unique_ptr<char[]> text) {
  std::lock_guard<std::mutex> hold(retired_lock);
  try {
    RetiredTexts().push_back(std::move(text));
  } catch (const std::bad_alloc&) {
    // No room to keep it: leaving it allocated is the only safe end for a text the window may read.
    (void)text.release();
  }
}

std::unique_ptr<char[]> CopyOf(const char* text) {
  const size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
  if (copy) std::memcpy(copy.get(), text, size);
  return copy;
}

// Parks the worker until the window answers; false when the wait itself failed, so that the worker
// goes on without knowing whether the window is done with the question.
bool WaitForAnswer() {
  PlatSetEvent(paused_event);
  const bool answered = PlatWaitEvent(continue_event, kPlatInfinite) == kPlatWaitSignalled;
  PlatResetEvent(continue_event);
  return answered;
}

}  // namespace

int AskAndWait() {
  WaitForAnswer();
  return stop_state.load();
}

int AskAboutText(unsigned message, const char* text, intptr_t lparam) {
  // The question names its page by a copy the hand-over holds: the caller's text ends with its
  // function, and a failed wait lets the worker go on while the window still reads the question.
  std::unique_ptr<char[]> copy = CopyOf(text);
  const char* named = copy ? copy.get() : text;
  HostPostJobMessage(message, reinterpret_cast<uintptr_t>(named), lparam);
  if (!WaitForAnswer() && copy) Retire(std::move(copy));
  return stop_state.load();
}

void SetStopWake(void (*wake)(void* context), void* context) {
  std::lock_guard<std::mutex> hold(stop_wake_lock);
  stop_wake = wake;
  stop_wake_context = context;
}

void WakeForStop() {
  std::lock_guard<std::mutex> hold(stop_wake_lock);
  if (stop_wake) stop_wake(stop_wake_context);
}

bool StopWakeSet() {
  std::lock_guard<std::mutex> hold(stop_wake_lock);
  return stop_wake != nullptr;
}
