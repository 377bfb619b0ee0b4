#pragma once
// The switch of the blocking profile, and what each place where a thread may wait for
// another (the inventory locks, the buffer pool, the event queue) uses to time its waits.
// While the profile is off a wait costs one relaxed load and a predictable branch more, and
// a lock that is free costs nothing more at all.
//
// Thread-safety: the switch and the recorder are atomics; a wait reads them without a lock.

#include <atomic>
#include <chrono>

#include "threads/mutex.h"

namespace threads {

// What the profile does with one wait: `site` (a literal) names the kind of wait.
using BlockRecorder = void (*)(const char* site, std::chrono::nanoseconds waited);

// Set by the profile before it switches on and never cleared, so a wait that saw the switch
// on always finds a recorder.
inline std::atomic<BlockRecorder> blockRecorder{nullptr};
inline std::atomic<bool> blockProfiling{false};

// Times the scope it lives in as one wait at `site`, while the blocking profile runs.
class BlockTimer {
 public:
  explicit BlockTimer(const char* site) noexcept : site_(site) {
    if (blockProfiling.load(std::memory_order_relaxed)) [[unlikely]] {
      start_ = std::chrono::steady_clock::now();
    }
  }
  ~BlockTimer() {
    if (start_ == std::chrono::steady_clock::time_point{}) [[likely]]
      return;
    if (const BlockRecorder record = blockRecorder.load(std::memory_order_acquire)) {
      record(site_, std::chrono::steady_clock::now() - start_);
    }
  }
  BlockTimer(const BlockTimer&) = delete;
  BlockTimer& operator=(const BlockTimer&) = delete;

 private:
  const char* const site_;
  std::chrono::steady_clock::time_point start_{};
};

// MutexLock that counts the time spent waiting for a busy `mu` as blocking at `site`.
template <typename M>
class SCOPED_CAPABILITY BlockingLock {
 public:
  BlockingLock(M& mu, const char* site) ACQUIRE(mu) : mu_(mu) { lock(site); }
  ~BlockingLock() RELEASE() { mu_.unlock(); }
  BlockingLock(const BlockingLock&) = delete;
  BlockingLock& operator=(const BlockingLock&) = delete;

 private:
  // Only a lock found busy is timed, so the free case stays one atomic operation.
  void lock(const char* site) NO_THREAD_SAFETY_ANALYSIS {
    if (mu_.try_lock()) return;
    const BlockTimer timer(site);
    mu_.lock();
  }

  M& mu_;
};

}  // namespace threads
