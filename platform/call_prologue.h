// call_prologue.h: inside the platform layer only: what every call of the layer that can fail
// does before the system's own method (platform/os_calls.h): it asks the fault injector whether
// to fail now, and takes its names against the calling thread's directory. Always inlined, so
// that the system's method is called directly and a call costs what its system call costs.
#ifndef ZOLVANE_PLATFORM_CALL_PROLOGUE_H
#define ZOLVANE_PLATFORM_CALL_PROLOGUE_H

#include <errno.h>

#include <cstdio>

#include "platform/fault_point.h"
#include "platform/thread_directory.h"

// How a call reports a failure (the injected one, or a name too long to take), as platform.h
// states it for that call; each is handed the error number and returns the call's answer.
inline int ReturnError(int error) { return error; }
inline FILE* NullStream(int error) {
  errno = error;
  return nullptr;
}
inline bool FalseWithErrno(int error) {
  errno = error;
  return false;
}
inline bool AnswerFalse(int) { return false; }

// The injected failure, reported by failed, where the injector fails this call; else system().
template <typename Failed, typename System>
[[gnu::always_inline]] inline auto Faulted(Failed failed, System system) -> decltype(system()) {
  if (int fault = PlatFaultNext()) return failed(fault);
  return system();
}

// system(path) on name taken against the thread's directory; failed(ENAMETOOLONG) where the
// joined name would be too long.
template <typename Failed, typename System>
[[gnu::always_inline]] inline auto Named(const char* name, Failed failed, System system) -> decltype(system(name)) {
  ThreadName taken;
  if (int error = TakeThreadName(name, &taken)) return failed(error);
  return system(taken.path);
}

// The same with two names, taken in their order.
template <typename Failed, typename System>
[[gnu::always_inline]] inline auto Named(const char* first, const char* second, Failed failed, System system)
    -> decltype(system(first, second)) {
  ThreadName taken_first, taken_second;
  if (int error = TakeThreadName(first, &taken_first)) return failed(error);
  if (int error = TakeThreadName(second, &taken_second)) return failed(error);
  return system(taken_first.path, taken_second.path);
}

// The whole prologue of a call on one name, or on two: the fault point, then the names taken.
template <typename Failed, typename System>
[[gnu::always_inline]] inline auto OnName(const char* name, Failed failed, System system) -> decltype(system(name)) {
  if (int fault = PlatFaultNext()) return failed(fault);
  return Named(name, failed, system);
}
template <typename Failed, typename System>
[[gnu::always_inline]] inline auto OnNames(const char* first, const char* second, Failed failed, System system)
    -> decltype(system(first, second)) {
  if (int fault = PlatFaultNext()) return failed(fault);
  return Named(first, second, failed, system);
}

#endif
