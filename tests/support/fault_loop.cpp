// fault_loop.cpp: the fault tests' loop over every call in turn.
#include "tests/support/fault_loop.h"

#include <gtest/gtest.h>

#include "platform/faults.h"

void FailedCall::Arm() {
  armed_ = true;
  switch (kind_) {
    case FaultKind::kOnce: PlatFaultArm(number_, error_); break;
    case FaultKind::kPersistent: PlatFaultArmPersistent(number_, error_); break;
    case FaultKind::kAllocation: PlatAllocFaultArm(number_); break;
  }
}

void FailedCall::Disarm() {
  if (!armed_) return;
  armed_ = false;
  if (kind_ == FaultKind::kAllocation) {
    count_ = PlatAllocFaultCount();
    fired_ = PlatAllocFaultFired();
    PlatAllocFaultDisarm();
  } else {
    count_ = PlatFaultCallCount();
    fired_ = PlatFaultFired();
    PlatFaultDisarm();
  }
}

std::string FailedCall::What() const {
  const char* what = kind_ == FaultKind::kAllocation ? "allocation " : "call ";
  if (number_ == 0) return std::string("no ") + what + "failed";
  std::string text = what + std::to_string(number_) + " of " + std::to_string(clean_count_) + " failed";
  return persistent() ? text + ", and every later one" : text;
}

namespace {
// A run whose failures keep adding calls would never end the loop: a bound far past any run.
constexpr long kMostCallsOverClean = 1000;
}  // namespace

void ForEachFailedCall(const std::vector<FaultKind>& kinds, const std::function<void(FailedCall&)>& scenario) {
  long clean_count = -1;
  bool clean_allocations = false;
  for (FaultKind kind : kinds) {
    const bool allocations = kind == FaultKind::kAllocation;
    // The clean run, counted by the kind's own injector, once for the kinds that share it.
    if (clean_count < 0 || clean_allocations != allocations) {
      FailedCall clean(0, allocations ? kind : FaultKind::kOnce, 0);
      SCOPED_TRACE(clean.What());
      scenario(clean);
      clean.Disarm();
      if (::testing::Test::HasFailure()) return;
      clean_count = clean.count();
      clean_allocations = allocations;
    }
    const long bound = clean_count * 4 + kMostCallsOverClean;
    for (long number = 1;; ++number) {
      FailedCall call(number, kind, clean_count);
      SCOPED_TRACE(call.What());
      scenario(call);
      call.Disarm();
      // What a run allocates may follow its threads' timing; its platform calls are all made again.
      if (!allocations && number <= clean_count) {
        EXPECT_TRUE(call.fired()) << "a call of the clean run was not made";
      }
      if (!call.fired() || ::testing::Test::HasFailure()) break;
      if (number > bound) {
        ADD_FAILURE() << "the run makes ever more calls";
        break;
      }
    }
    if (::testing::Test::HasFailure()) return;
  }
}
