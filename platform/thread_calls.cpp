// thread_calls.cpp: the portable half of the calls on events, threads and the thread's own
// directory: the fault point and the answers for what needs no system (a null handle, leaving the
// thread's directory), then the system's method (os_calls.h).
#include <errno.h>

#include "platform/call_prologue.h"
#include "platform/os_calls.h"
#include "platform/platform.h"
#include "platform/thread_directory.h"

namespace {
PlatWaitResult WaitFailed(int) { return kPlatWaitFailed; }
}  // namespace

PlatEvent* PlatCreateEvent() {
  return Faulted([](int) -> PlatEvent* { return nullptr; }, OsCreateEvent);
}

PlatWaitResult PlatWaitEvent(PlatEvent* event, long timeout_ms) {
  return Faulted(WaitFailed, [=] { return event ? OsWaitEvent(event, timeout_ms) : kPlatWaitFailed; });
}

PlatThread* PlatStartThread(int (*routine)()) {
  return Faulted([](int) -> PlatThread* { return nullptr; }, [routine] { return OsStartThread(routine); });
}

PlatThread* PlatStartThreadWith(int (*routine)(void* context), void* context) {
  return Faulted([](int) -> PlatThread* { return nullptr; },
                 [routine, context] { return OsStartThreadWith(routine, context); });
}

PlatWaitResult PlatWaitThread(PlatThread* thread, long timeout_ms) {
  return Faulted(WaitFailed, [=] { return thread ? OsWaitThread(thread, timeout_ms) : kPlatWaitSignalled; });
}

bool PlatThreadExitCode(PlatThread* thread, int* code) {
  return Faulted(AnswerFalse, [=] { return thread && OsThreadExitCode(thread, code); });
}

int PlatUseThreadDirectory(const char* directory) {
  // Leaving asks nothing of the system, so it cannot fail: a thread must always get back to the
  // process's directory, which its other names are taken against.
  if (!directory || directory[0] == '\0') {
    LeaveThreadDirectory();
    return 0;
  }
  return Faulted(ReturnError, [directory] { return OsIsFullPath(directory) ? OsUseThreadDirectory(directory) : EINVAL; });
}
