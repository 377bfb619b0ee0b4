#include "attr/internal/brl.h"

#include <atomic>

#include "threads/blocking.h"

namespace attr::internal {

std::uint64_t nextLockID() {
  // Only inventories are counted here, and they are made far more rarely than they are used.
  static std::atomic<std::uint64_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void BRL::Lock() {
  std::uint32_t seen = 0;
  if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return;
  lockSlow();
}

void BRL::lockSlow() {
  const threads::BlockTimer timer("inventory lock");
  threads::UniqueLock lock(waitMu_);
  // Marking the lock as waited for under waitMu_ means the holder's Unlock cannot signal
  // between our look and our wait: it needs waitMu_ to signal.
  while (state_.exchange(2, std::memory_order_acquire) != 0) woken_.wait(lock.native());
}

void BRL::Unlock() {
  if (state_.exchange(0, std::memory_order_release) != 2) return;
  const threads::MutexLock lock(waitMu_);
  woken_.notify_one();
}

}  // namespace attr::internal
