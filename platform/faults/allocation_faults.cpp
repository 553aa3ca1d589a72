// allocation_faults.cpp: the test builds' allocation fault point: every operator new of a test
// program comes through here, so that a test can fail each allocation of a run in turn.
//
// Memory comes from malloc and goes back to free; an over-aligned block keeps the pointer malloc
// gave just before itself. No variant is left to the library, so that none is paired with another's
// delete.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

#include "platform/faults.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> target{0};  // the allocation to fail; 0 once it has failed or when none is armed
std::atomic<bool> fired{false};
std::atomic<std::thread::id> arming_thread{};
thread_local int holds = 0;

// True when this allocation is the one to fail.
bool FailsNow() {
  if (!counting.load(std::memory_order_relaxed)) return false;
  if (holds > 0 || std::this_thread::get_id() == arming_thread.load()) return false;
  const long number = allocations.fetch_add(1) + 1;
  long expected = number;
  if (target.load() == number && target.compare_exchange_strong(expected, 0)) {
    fired.store(true);
    return true;
  }
  return false;
}

void* Allocate(std::size_t size, bool may_throw) {
  if (FailsNow()) {
    if (may_throw) throw std::bad_alloc();
    return nullptr;
  }
  for (;;) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    std::new_handler handler = std::get_new_handler();
    if (!handler) {
      if (may_throw) throw std::bad_alloc();
      return nullptr;
    }
    handler();
  }
}

void* AllocateAligned(std::size_t size, std::size_t alignment, bool may_throw) {
  if (alignment < alignof(void*)) alignment = alignof(void*);
  void* raw = Allocate(size + alignment + sizeof(void*), may_throw);
  if (!raw) return nullptr;
  const std::uintptr_t past = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  const std::uintptr_t aligned = (past + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void FreeAligned(void* block) {
  if (block) std::free(static_cast<void**>(block)[-1]);
}
}  // namespace

void PlatAllocFaultArm(long allocation) {
  counting.store(false);
  allocations.store(0);
  fired.store(false);
  arming_thread.store(std::this_thread::get_id());
  target.store(allocation > 0 ? allocation : 0);
  counting.store(true);
}

long PlatAllocFaultCount() { return allocations.load(); }

bool PlatAllocFaultFired() { return fired.load(); }

void PlatAllocFaultDisarm() {
  counting.store(false);
  target.store(0);
}

PlatAllocFaultHold::PlatAllocFaultHold() { ++holds; }
PlatAllocFaultHold::~PlatAllocFaultHold() { --holds; }

void* operator new(std::size_t size) { return Allocate(size, true); }
void* operator new[](std::size_t size) { return Allocate(size, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, false); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, static_cast<std::size_t>(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, static_cast<std::size_t>(alignment), true);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, static_cast<std::size_t>(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, static_cast<std::size_t>(alignment), false);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
