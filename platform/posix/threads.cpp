// threads.cpp: manual-reset events and worker threads on POSIX.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fault_point.h"
#include "platform/platform.h"

struct PlatEvent {
  std::mutex lock;
  std::condition_variable changed;
  bool signalled = false;
};

namespace {
// The waits themselves; the thread functions use them too, so that one call of the interface
// counts once for the fault injector.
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

PlatEvent* PlatCreateEvent() {
  if (PlatFaultNext()) return nullptr;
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

PlatWaitResult PlatWaitEvent(PlatEvent* event, long timeout_ms) {
  if (PlatFaultNext()) return kPlatWaitFailed;
  return WaitFor(event, timeout_ms);
}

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
  if (PlatFaultNext()) return nullptr;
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

PlatThread* PlatStartThread(int (*routine)()) { return StartThreadRunning(routine); }

PlatThread* PlatStartThreadWith(int (*routine)(void* context), void* context) {
  return StartThreadRunning([routine, context] { return routine(context); });
}

PlatWaitResult PlatWaitThread(PlatThread* thread, long timeout_ms) {
  if (PlatFaultNext()) return kPlatWaitFailed;
  if (!thread) return kPlatWaitSignalled;
  return WaitFor(thread->ended, timeout_ms);
}

bool PlatThreadExitCode(PlatThread* thread, int* code) {
  if (PlatFaultNext()) return false;
  if (!thread || !Ended(thread->ended)) return false;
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
