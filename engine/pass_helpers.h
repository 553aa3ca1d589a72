// pass_helpers.h: the threads that the passes of a run's long pages may start beside their own,
// counted for the whole run so that together they never start more than it has to spare.
#ifndef ZOLVANE_ENGINE_PASS_HELPERS_H
#define ZOLVANE_ENGINE_PASS_HELPERS_H

#include <atomic>

class PassHelpers {
 public:
  explicit PassHelpers(int spare = 0) : spare_(spare) {}
  PassHelpers(const PassHelpers&) = delete;
  PassHelpers& operator=(const PassHelpers&) = delete;

  // Before a run, while no pass holds any.
  void Set(int spare) { spare_.store(spare > 0 ? spare : 0); }

  // Up to wanted of the spare threads, as many as there are; each is given back once done with.
  int Take(int wanted) {
    int spare = spare_.load();
    for (;;) {
      const int taken = spare < wanted ? spare : wanted;
      if (taken <= 0) return 0;
      if (spare_.compare_exchange_weak(spare, spare - taken)) return taken;
    }
  }
  void GiveBack(int count) {
    if (count > 0) spare_.fetch_add(count);
  }

 private:
  std::atomic<int> spare_;
};

#endif
