#include "attr/internal/brl.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "threads/blocking.h"

namespace attr::internal {

namespace {

// The word of an atomic as the futex calls want it: std::atomic<std::uint32_t> is one.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

// Sleeps while `word` still holds `expected` (or until woken; either way the caller looks
// again).
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
          nullptr, nullptr, 0);
}

void futexWakeOne(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr,
          nullptr, 0);
}

}  // namespace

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
  // Marking the lock as waited for before sleeping means the holder's Unlock sees the mark
  // and wakes a sleeper; the futex sleeps only while the word still holds the mark, so a
  // wake between our look and our sleep is not lost.
  while (state_.exchange(2, std::memory_order_acquire) != 0) futexWait(state_, 2);
}

void BRL::Unlock() {
  if (state_.exchange(0, std::memory_order_release) != 2) return;
  futexWakeOne(state_);
}

}  // namespace attr::internal
