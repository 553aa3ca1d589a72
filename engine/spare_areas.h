// spare_areas.h: work areas that passes on any thread take for one page and give back, so that
// a later pass finds their room already there and no two passes ever share one.
//
// Spares are kept for the life of the process, which may end with a pass still running, and they
// are not thread-local objects: some compilers free a thread's storage before the destructors of
// its objects run.
#ifndef ZOLVANE_ENGINE_SPARE_AREAS_H
#define ZOLVANE_ENGINE_SPARE_AREAS_H

#include <mutex>
#include <new>
#include <vector>

template <typename Areas>
struct SpareAreas {
  std::mutex lock;
  std::vector<Areas*> spares;
};

// The one set of spares of Areas; never destroyed.
template <typename Areas>
SpareAreas<Areas>& SparesOf() {
  static SpareAreas<Areas>* const spares = new SpareAreas<Areas>;
  return *spares;
}

// A spare, else new areas; nullptr when there is no memory for them.
template <typename Areas>
Areas* TakeAreas() {
  SpareAreas<Areas>& pool = SparesOf<Areas>();
  {
    const std::lock_guard<std::mutex> hold(pool.lock);
    if (!pool.spares.empty()) {
      Areas* const areas = pool.spares.back();
      pool.spares.pop_back();
      return areas;
    }
  }
  return new (std::nothrow) Areas;
}

template <typename Areas>
void GiveBackAreas(Areas* areas) {
  if (!areas) return;
  SpareAreas<Areas>& pool = SparesOf<Areas>();
  const std::lock_guard<std::mutex> hold(pool.lock);
  try {
    pool.spares.push_back(areas);
  } catch (const std::bad_alloc&) {
    delete areas;
  }
}

// Areas held by one pass and given back however it ends.
template <typename Areas>
struct HeldAreas {
  Areas* const areas = TakeAreas<Areas>();
  HeldAreas() = default;
  HeldAreas(const HeldAreas&) = delete;
  HeldAreas& operator=(const HeldAreas&) = delete;
  ~HeldAreas() { GiveBackAreas(areas); }
};

#endif
