// fault_injector.cpp: the test builds' fault injector: a call counter shared by every thread and
// the one call it fails.
#include <atomic>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/fault_point.h"
#include "platform/faults.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> calls{0};
std::atomic<long> target{0};  // the call to fail; 0 once it has failed or when none is armed
std::atomic<int> armed_error{0};
std::atomic<bool> fired{false};
std::atomic<bool> end_at_target{false};  // the armed call ends the process instead of failing
std::atomic<long> failing_from{0};  // persistently armed: every call from this one on fails; else 0

// Ends the process as a kill does: at once, every thread with it, nothing flushed or run at exit.
[[noreturn]] void EndProcessNow() {
#ifdef _WIN32
  // ExitProcess would first detach the libraries, which waits on threads caught mid-call.
  TerminateProcess(GetCurrentProcess(), kPlatFaultEndStatus);
#endif
  std::_Exit(kPlatFaultEndStatus);
}
}  // namespace

int PlatFaultNext() {
  if (!counting.load()) return 0;
  long number = calls.fetch_add(1) + 1;
  const long from = failing_from.load();
  if (from != 0 && number >= from) {
    fired.store(true);
    return armed_error.load();
  }
  long expected = number;
  // The exchange makes the failure happen once even when two threads count at the same time.
  if (target.load() == number && target.compare_exchange_strong(expected, 0)) {
    if (end_at_target.load()) EndProcessNow();
    fired.store(true);
    return armed_error.load();
  }
  return 0;
}

void PlatFaultArm(long call, int error) {
  counting.store(false);
  end_at_target.store(false);
  failing_from.store(0);
  calls.store(0);
  fired.store(false);
  armed_error.store(error);
  target.store(call > 0 ? call : 0);
  counting.store(true);
}

void PlatFaultArmPersistent(long call, int error) {
  PlatFaultArm(0, error);
  counting.store(false);
  failing_from.store(call > 0 ? call : 0);
  counting.store(true);
}

void PlatFaultArmEnd(long call) {
  PlatFaultArm(call, 5);
  counting.store(false);
  end_at_target.store(true);
  counting.store(true);
}

long PlatFaultCallCount() { return calls.load(); }

bool PlatFaultFired() { return fired.load(); }

void PlatFaultDisarm() {
  counting.store(false);
  target.store(0);
  failing_from.store(0);
}
