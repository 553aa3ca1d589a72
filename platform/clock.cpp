// clock.cpp: the calendar clock, replaceable by tests that need fixed times.
#include <atomic>

#include "platform/platform.h"

namespace {
time_t SystemClock() { return time(nullptr); }
std::atomic<time_t (*)()> active_clock{SystemClock};
}  // namespace

time_t PlatNow() { return active_clock.load()(); }

void PlatSetClock(time_t (*clock)()) { active_clock.store(clock ? clock : SystemClock); }
