// threads.cpp: events and worker threads on Win32.
// The events are unnamed: named ones would be shared with a second running copy of the program.
#include <windows.h>

#include <new>

#include "platform/os_calls.h"
#include "platform/platform.h"

// Wraps Win32 events and threads in heap records that each own one system handle. Both kinds of
// wait go through WaitHandle, so they share timeout rules and results. A thread's record is also
// the start parameter its new thread reads, which is why its release depends on whether that
// thread has ended.
struct PlatEvent {
  HANDLE handle;
};

PlatEvent* OsCreateEvent() {
  // Manual reset, initially unset: once set, it releases every waiter and stays set until
  // PlatResetEvent.
  HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!handle) return nullptr;
  auto* event = new (std::nothrow) PlatEvent{handle};
  if (!event) CloseHandle(handle);
  return event;
}

void PlatSetEvent(PlatEvent* event) { SetEvent(event->handle); }

void PlatResetEvent(PlatEvent* event) { ResetEvent(event->handle); }

namespace {
PlatWaitResult WaitHandle(HANDLE handle, long timeout_ms) {
  // A timeout of 0 only polls, as PlatCloseThread does.
  DWORD limit = timeout_ms == kPlatInfinite ? INFINITE : static_cast<DWORD>(timeout_ms);
  switch (WaitForSingleObject(handle, limit)) {
    case WAIT_OBJECT_0:
      return kPlatWaitSignalled;
    case WAIT_TIMEOUT:
      return kPlatWaitTimeout;
    default:
      return kPlatWaitFailed;
  }
}
}  // namespace

PlatWaitResult OsWaitEvent(PlatEvent* event, long timeout_ms) { return WaitHandle(event->handle, timeout_ms); }

void PlatCloseEvent(PlatEvent* event) {
  if (!event) return;
  CloseHandle(event->handle);
  delete event;
}

struct PlatThread {
  HANDLE handle;
  int (*routine)();
  int (*routine_with)(void* context);
  void* context;
};

namespace {
DWORD WINAPI ThreadStart(void* parameter) {
  auto* thread = static_cast<PlatThread*>(parameter);
  // The starters fill in exactly one of the two routines; its result becomes the thread's exit
  // code.
  return static_cast<DWORD>(thread->routine ? thread->routine() : thread->routine_with(thread->context));
}

PlatThread* StartThreadRunning(PlatThread start) {
  // The new thread may run after the starter has returned, so it gets a heap copy rather than the
  // by-value parameter.
  auto* thread = new (std::nothrow) PlatThread(start);
  if (!thread) return nullptr;
  DWORD id;
  thread->handle = CreateThread(nullptr, 0, ThreadStart, thread, 0, &id);
  if (!thread->handle) {
    delete thread;
    return nullptr;
  }
  return thread;
}
}  // namespace

PlatThread* OsStartThread(int (*routine)()) {
  return StartThreadRunning(PlatThread{nullptr, routine, nullptr, nullptr});
}

PlatThread* OsStartThreadWith(int (*routine)(void* context), void* context) {
  return StartThreadRunning(PlatThread{nullptr, nullptr, routine, context});
}

PlatWaitResult OsWaitThread(PlatThread* thread, long timeout_ms) { return WaitHandle(thread->handle, timeout_ms); }

bool OsThreadExitCode(PlatThread* thread, int* code) {
  DWORD exit_code;
  // A running thread reports STILL_ACTIVE; the answer is then false and *code stays untouched.
  if (!GetExitCodeThread(thread->handle, &exit_code) || exit_code == STILL_ACTIVE) return false;
  *code = static_cast<int>(exit_code);
  return true;
}

void PlatCloseThread(PlatThread* thread) {
  if (!thread) return;
  // A thread still running keeps reading its record; the record is then left to it.
  bool ended = WaitHandle(thread->handle, 0) == kPlatWaitSignalled;
  // Closing the handle does not stop a running thread.
  CloseHandle(thread->handle);
  if (ended) delete thread;
}
