// The server's replacement of the global operator new and delete: each call is counted, so
// that the statistics line can show the allocations made and the heap objects alive.
//
// The counts are taken on every allocation of every thread, so they must not bounce one
// cache line between the cores: each thread counts in one of a fixed set of slots, each on
// cache lines of its own, and the reader adds the slots up. Threads beyond the number of
// slots share one, which is why the increments are atomic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "stats/stats.h"

namespace {

constexpr std::size_t slotCount = 64;

// 128 bytes rather than one 64-byte line: the prefetcher of many x86 cores fetches lines in
// pairs, which would make neighbouring slots contend again.
struct alignas(128) Slot {
  std::atomic<std::uint64_t> allocations{0};
  std::atomic<std::uint64_t> frees{0};
};

constinit Slot slots[slotCount];
constinit std::atomic<std::size_t> nextSlot{0};

Slot& mySlot() noexcept {
  // Constant-initialized, so reaching it runs no constructor and allocates nothing, even
  // while a thread starts or ends.
  constinit thread_local Slot* slot = nullptr;
  if (slot == nullptr) slot = &slots[nextSlot.fetch_add(1, std::memory_order_relaxed) % slotCount];
  return *slot;
}

// Release, so that a reader who sees a free also sees the allocation that came before it
// on whichever thread made it.
void countAllocation() noexcept {
  mySlot().allocations.fetch_add(1, std::memory_order_release);
}

stats::AllocationCounts counts() noexcept {
  stats::AllocationCounts c;
  // Frees before allocations: every free counted here follows its allocation, so that
  // allocation is counted too and the difference never goes below zero.
  for (const Slot& s : slots) c.frees += s.frees.load(std::memory_order_acquire);
  for (const Slot& s : slots) c.allocations += s.allocations.load(std::memory_order_acquire);
  return c;
}

struct Install {
  Install() noexcept { stats::SetAllocationCounter(&counts); }
} install;

void* allocate(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) {
      countAllocation();
      return p;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate(std::size_t size, std::align_val_t alignment) {
  std::size_t align = static_cast<std::size_t>(alignment);
  if (align < sizeof(void*)) align = sizeof(void*);  // the least posix_memalign accepts
  if (size == 0) size = 1;
  for (;;) {
    void* p = nullptr;
    if (::posix_memalign(&p, align, size) == 0) {
      countAllocation();
      return p;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

template <typename... Alignment>
void* allocateOrNull(std::size_t size, Alignment... alignment) noexcept {
  try {
    return allocate(size, alignment...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  mySlot().frees.fetch_add(1, std::memory_order_release);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, alignment);
}

void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  release(p);
}
