// fault_loop.h: the loop every fault test runs: a scenario run first with nothing failing, then
// with the Nth platform call (or allocation) failing, for N = 1, 2, ... until a run in which
// nothing failed, the call failing once and, where asked, persistently (it and every later one).
#ifndef ZOLVANE_TESTS_SUPPORT_FAULT_LOOP_H
#define ZOLVANE_TESTS_SUPPORT_FAULT_LOOP_H

#include <errno.h>

#include <functional>
#include <string>
#include <vector>

// What fails: a platform call once, a platform call and every one after it, an allocation once.
enum class FaultKind { kOnce, kPersistent, kAllocation };

// One run of a scenario. The scenario arms it where the part it counts begins and disarms it
// where that part ends, before anything of its own (its checks, its cleanup) calls the platform.
class FailedCall {
 public:
  FailedCall(long number, FaultKind kind, long clean_count, int error = EIO)
      : number_(number), kind_(kind), clean_count_(clean_count), error_(error) {}

  // 0 in the run without failures, which only counts.
  long number() const { return number_; }
  FaultKind kind() const { return kind_; }
  bool persistent() const { return kind_ == FaultKind::kPersistent; }

  void Arm();
  // Stops counting and keeps what the injector saw; once only, later calls change nothing.
  void Disarm();
  long count() const { return count_; }
  bool fired() const { return fired_; }

  // "call 3 of 20 failed, and every later one", for the traces.
  std::string What() const;

 private:
  long number_;
  FaultKind kind_;
  long clean_count_;
  int error_;
  bool armed_ = false;
  long count_ = 0;
  bool fired_ = false;
};

// Runs scenario with nothing failing, then for each kind with the Nth call failing for N = 1, 2,
// ... until a run in which none failed. A failure may lead a run to make more calls than the
// clean one, which are failed too; each of the clean run's own calls must fail when it is the
// one armed. Stops at the first run whose checks fail: one failing call tells, the next ones would
// repeat it.
void ForEachFailedCall(const std::vector<FaultKind>& kinds, const std::function<void(FailedCall&)>& scenario);

#endif
