#include "attr/internal/brl.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>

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

namespace {

// One thread asleep in Lock, waiting for `lock` to be handed on.
struct Waiter {
  explicit Waiter(const BRL* waitingFor) : lock(waitingFor) {}

  const BRL* const lock;
  Waiter* next = nullptr;
  bool woken = false;  // guarded by the bucket's mutex
  std::condition_variable wake;
};

// The waiters of the locks that hash here, oldest first. Few locks are ever contended at
// once, so a few hundred buckets keep unrelated waiters apart.
struct alignas(64) Bucket {
  threads::Mutex mu;
  Waiter* head GUARDED_BY(mu) = nullptr;
  Waiter* tail GUARDED_BY(mu) = nullptr;
};

constexpr std::size_t bucketCount = 256;

Bucket& bucketOf(const BRL* lock) {
  static Bucket buckets[bucketCount];
  // Inventories are allocated some hundred bytes apart: drop the bits they share.
  return buckets[(reinterpret_cast<std::uintptr_t>(lock) >> 6) % bucketCount];
}

void enqueue(Bucket& b, Waiter& w) REQUIRES(b.mu) {
  if (b.tail == nullptr) {
    b.head = &w;
  } else {
    b.tail->next = &w;
  }
  b.tail = &w;
}

// Takes the oldest waiter of `lock` out of the bucket; null when there is none.
Waiter* dequeue(Bucket& b, const BRL* lock) REQUIRES(b.mu) {
  Waiter* before = nullptr;
  for (Waiter* w = b.head; w != nullptr; before = w, w = w->next) {
    if (w->lock != lock) continue;
    (before == nullptr ? b.head : before->next) = w->next;
    if (b.tail == w) b.tail = before;
    return w;
  }
  return nullptr;
}

}  // namespace

void BRL::lockSlow() {
  const threads::BlockTimer timer("inventory lock");
  Bucket& b = bucketOf(this);
  threads::UniqueLock lock(b.mu);
  // Marking the lock as waited for under the bucket's mutex means the holder's Unlock cannot
  // look for a waiter between our look and our wait: it needs that mutex to find us.
  while (state_.exchange(2, std::memory_order_acquire) != 0) {
    Waiter self{this};
    enqueue(b, self);
    while (!self.woken) self.wake.wait(lock.native());
  }
}

void BRL::Unlock() {
  if (state_.exchange(0, std::memory_order_release) != 2) return;
  Bucket& b = bucketOf(this);
  const threads::MutexLock lock(b.mu);
  if (Waiter* w = dequeue(b, this)) {
    w->woken = true;
    w->wake.notify_one();
  }
}

}  // namespace attr::internal
