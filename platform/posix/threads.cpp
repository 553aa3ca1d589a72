// threads.cpp: manual-reset events and worker threads on POSIX.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/os_calls.h"
#include "platform/platform.h"

struct PlatEvent {
  std::mutex lock;
  std::condition_variable changed;
  bool signalled = false;
};

namespace {
// The waits themselves, which the thread functions use too.
PlatWaitResult WaitFor(PlatEvent* event, long timeout_ms) {
  if (!event) return kPlatWaitFailed;
  std::unique_lock<std::mutex> hold(event->lock);
  if (timeout_ms == kPlatInfinite) {
    event->changed.wait(hold, [event] { return event->signalled; });
    return kPlatWaitSignalled;
  }
  bool set = event->changed.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                                     [event] { return event->signalled; });
  return set ? kPlatWaitSignalled : kPlatWaitTimeout;
}

bool Ended(PlatEvent* event) { return WaitFor(event, 0) == kPlatWaitSignalled; }
}  // namespace

PlatEvent* OsCreateEvent() {
  return new (std::nothrow) PlatEvent;
}

void PlatSetEvent(PlatEvent* event) {
  std::lock_guard<std::mutex> hold(event->lock);
  event->signalled = true;
  event->changed.notify_all();
}

void PlatResetEvent(PlatEvent* event) {
  std::lock_guard<std::mutex> hold(event->lock);
  event->signalled = false;
}

PlatWaitResult OsWaitEvent(PlatEvent* event, long timeout_ms) { return WaitFor(event, timeout_ms); }

void PlatCloseEvent(PlatEvent* event) { delete event; }

struct PlatThread {
  std::thread thread;
  PlatEvent* ended;
  int exit_code = 0;
};

namespace {
// Runs body on a new thread, which sets the handle's event once body has returned.
template <typename Body>
PlatThread* StartThreadRunning(Body body) {
  auto* handle = new (std::nothrow) PlatThread;
  if (!handle) return nullptr;
  handle->ended = new (std::nothrow) PlatEvent;
  if (!handle->ended) {
    delete handle;
    return nullptr;
  }
  try {
    handle->thread = std::thread([handle, body] {
      handle->exit_code = body();
      PlatSetEvent(handle->ended);
    });
  } catch (...) {
    PlatCloseEvent(handle->ended);
    delete handle;
    return nullptr;
  }
  return handle;
}
}  // namespace

PlatThread* OsStartThread(int (*routine)()) { return StartThreadRunning(routine); }

PlatThread* OsStartThreadWith(int (*routine)(void* context), void* context) {
  return StartThreadRunning([routine, context] { return routine(context); });
}

PlatWaitResult OsWaitThread(PlatThread* thread, long timeout_ms) { return WaitFor(thread->ended, timeout_ms); }

bool OsThreadExitCode(PlatThread* thread, int* code) {
  if (!Ended(thread->ended)) return false;
  *code = thread->exit_code;
  return true;
}

void PlatCloseThread(PlatThread* thread) {
  if (!thread) return;
  // The routine has set its event as its last act; joining waits only for the thread's return.
  if (!Ended(thread->ended)) {
    // Still running: let it go on alone; its record must outlive it, so it is not freed.
    thread->thread.detach();
    return;
  }
  thread->thread.join();
  PlatCloseEvent(thread->ended);
  delete thread;
}
