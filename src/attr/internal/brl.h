#pragma once
// BRL: the lock of one inventory, with an identifier that places it in the one total order
// in which locks are always taken.
//
// The lock is a two-state semaphore: it is not tied to a thread (one thread may release what
// another took) and not re-entrant (taking it twice without releasing waits forever). Releasing
// a lock that is not held is the caller's fault. Callers that take several BRLs take them in
// ascending LockID order, so no two of them wait on each other in a cycle.
//
// Thread-safety: every operation is safe from any thread. The identifier is constant after
// construction and may be read at any time without the lock.

#include <atomic>
#include <cstdint>

#include "threads/mutex.h"

namespace attr::internal {

// The next lock identifier: 0, 1, 2, ... in the order of the requests, never reused. Safe from
// any thread; each request gets a distinct value.
std::uint64_t nextLockID();

class CAPABILITY("inventory lock") BRL {
 public:
  // A free lock with the next identifier.
  BRL() : lockID_(nextLockID()) {}
  // A lock that draws no identifier and is never taken: the absent Inventory's, which must
  // come after every real lock in their order.
  struct Unused {};
  explicit BRL(Unused) noexcept : lockID_(UINT64_MAX) {}
  BRL(const BRL&) = delete;
  BRL& operator=(const BRL&) = delete;

  // Waits until the lock is free, then takes it.
  void Lock() ACQUIRE();
  // Gives the lock back; the caller (or a thread it handed the lock to) holds it.
  void Unlock() RELEASE();
  std::uint64_t LockID() const noexcept { return lockID_; }

 private:
  // Takes the lock once it has been seen held.
  void lockSlow();

  const std::uint64_t lockID_;  // Constant after construction.
  // A semaphore of our own rather than std::binary_semaphore: in libstdc++ 12 its release makes
  // a system call every time, and its waits (as those of std::atomic::wait) hung under
  // ThreadSanitizer in the contention test. Here a free lock costs one atomic operation each
  // way; only a contended one meets the parking lot (brl.cpp), where a waiter sleeps on a
  // condition variable of its own until the holder hands it the wake-up. A world has a lock
  // in every inventory, so the lock is these few bytes (16 with its identifier) and the waiting
  // machinery is shared. 0: free; 1: held; 2: held, and someone may be waiting.
  std::atomic<std::uint32_t> state_{0};
};

}  // namespace attr::internal
