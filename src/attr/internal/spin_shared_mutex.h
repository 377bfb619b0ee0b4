#pragma once
// SpinSharedMutex: a reader/writer lock in four bytes, for the many small locks of the
// world's attributes (a world holds hundreds of thousands), each held only for a few reads
// or writes of plain fields and never across a call that can wait. It is an annotated lock
// (threads/mutex.h): hold it with threads::MutexLock or threads::ReaderLock.
//
// Waiters spin briefly, then yield. Readers may keep a writer waiting while new readers keep
// arriving; attribute locks are held far too briefly for that to matter. Anything that may
// hold a lock across a blocking call (a network write) uses threads::SharedMutex instead.

#include <atomic>
#include <cstdint>
#include <thread>

#include "threads/mutex.h"

namespace attr::internal {

class CAPABILITY("mutex") SpinSharedMutex {
 public:
  SpinSharedMutex() = default;
  SpinSharedMutex(const SpinSharedMutex&) = delete;
  SpinSharedMutex& operator=(const SpinSharedMutex&) = delete;

  void lock() noexcept ACQUIRE() {
    for (unsigned spins = 0; !try_lock(); ++spins) pause(spins);
  }
  bool try_lock() noexcept TRY_ACQUIRE(true) {
    std::int32_t free = 0;
    return state_.compare_exchange_strong(free, writer, std::memory_order_acquire,
                                          std::memory_order_relaxed);
  }
  void unlock() noexcept RELEASE() { state_.store(0, std::memory_order_release); }

  void lock_shared() noexcept ACQUIRE_SHARED() {
    for (unsigned spins = 0; !try_lock_shared(); ++spins) pause(spins);
  }
  bool try_lock_shared() noexcept TRY_ACQUIRE_SHARED(true) {
    std::int32_t readers = state_.load(std::memory_order_relaxed);
    while (readers >= 0) {
      if (state_.compare_exchange_weak(readers, readers + 1, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        return true;
      }
    }
    return false;
  }
  void unlock_shared() noexcept RELEASE_SHARED() { state_.fetch_sub(1, std::memory_order_release); }

 private:
  static constexpr std::int32_t writer = -1;

  static void pause(unsigned spins) noexcept {
    if (spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      return;
    }
    std::this_thread::yield();
  }

  // 0: free; above 0: that many readers; -1: one writer.
  std::atomic<std::int32_t> state_{0};
};

}  // namespace attr::internal
