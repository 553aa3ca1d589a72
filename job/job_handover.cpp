// job_handover.cpp: the single instance of the hand-over state, and the worker's side of a question.
// Written by the window's thread (stop_state, the answer's events) and the worker (decision,
// operation_error, the stop's wake-up), once per process: there is one worker at a time.
#include "job/job_handover.h"

#include <mutex>

std::atomic<int> stop_state{0};
int decision;
int operation_error;
PlatEvent* paused_event;
PlatEvent* continue_event;

namespace {
// The wake-up a Stop calls, and its lock, which keeps the wake's owner from going while it runs.
std::mutex stop_wake_lock;
void (*stop_wake)(void*) = nullptr;
void* stop_wake_context = nullptr;
}  // namespace

int AskAndWait() {
  PlatSetEvent(paused_event);
  PlatWaitEvent(continue_event, kPlatInfinite);
  PlatResetEvent(continue_event);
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
