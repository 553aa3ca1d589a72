// fault_modes.h: the three ways the fault loops let the window answer a failed call: the skip and
// stop error-handling modes, and asking the user, who answers Retry.
#ifndef ZOLVANE_TESTS_SUPPORT_FAULT_MODES_H
#define ZOLVANE_TESTS_SUPPORT_FAULT_MODES_H

#include <vector>

#include "job/job_state.h"
#include "tests/support/fault_loop.h"

enum class FaultMode { kSkip, kStop, kAskRetry };

constexpr FaultMode kFaultModes[] = {FaultMode::kSkip, FaultMode::kStop, FaultMode::kAskRetry};

inline const char* NameOf(FaultMode mode) {
  switch (mode) {
    case FaultMode::kSkip: return "skip";
    case FaultMode::kStop: return "stop";
    case FaultMode::kAskRetry: return "ask, answered Retry";
  }
  return "";
}

// The error-handling setting (corrupt_files_action) of the mode.
inline int ErrorHandlingOf(FaultMode mode) {
  switch (mode) {
    case FaultMode::kSkip: return kErrorsSkip;
    case FaultMode::kStop: return kErrorsStop;
    case FaultMode::kAskRetry: return kErrorsAsk;
  }
  return kErrorsAsk;
}

// How a fault loop fails the calls in the mode: once, and persistently where the answers end the
// failing step. Retry answered to a call that keeps failing is asked again without end, as the
// user would be until answering otherwise.
inline std::vector<FaultKind> FaultKindsOf(FaultMode mode) {
  if (mode == FaultMode::kAskRetry) return {FaultKind::kOnce};
  return {FaultKind::kOnce, FaultKind::kPersistent};
}

#endif
