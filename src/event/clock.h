#pragma once
// The time source of the event queue: the steady clock in the server, a clock that tests
// move by hand so that nothing in them sleeps.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "threads/mutex.h"

namespace event {

using TimePoint = std::chrono::steady_clock::time_point;

// A monotonic clock and a way to sleep on it. Implementations are safe to use from any
// thread.
class Clock {
 public:
  virtual ~Clock() = default;

  virtual TimePoint Now() const = 0;
  // Waits on `cv` until Now() reaches `due` or `cv` is notified, whichever comes first; it
  // may also return early for no reason, so callers check their condition in a loop.
  // `lock` holds the mutex that guards the caller's condition; it is held again on return.
  // Whoever changes that condition notifies `cv` while holding the same mutex.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                         TimePoint due) = 0;
};

// std::chrono::steady_clock. Stateless, so one instance serves everyone.
class RealClock final : public Clock {
 public:
  static RealClock& Instance();

  // Clock
  TimePoint Now() const override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint due) override;
};

// A clock that stands still until Advance moves it; moving it wakes every waiter. Thread-safe:
// `mu_` guards the time and the waiters. A waiter's mutex (the standard one under the caller's
// threads::UniqueLock, which the analysis does not follow) is taken by Advance to notify it, so
// Advance must not be called while the caller holds the mutex of a waiter, nor race with the
// destruction of a waiter (tests advance and stop their queue on one thread).
class FakeClock final : public Clock {
 public:
  // Starts at an arbitrary moment well after the clock's epoch.
  FakeClock();
  explicit FakeClock(TimePoint start) : now_(start) {}
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // Moves the time forward by `d` (never back: a negative `d` counts as zero) and wakes
  // every waiter.
  void Advance(std::chrono::nanoseconds d);

  // Clock
  TimePoint Now() const override;
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 TimePoint due) override;

 private:
  struct Waiter {
    std::mutex* mu;
    std::condition_variable* cv;
  };

  mutable threads::Mutex mu_;
  TimePoint now_ GUARDED_BY(mu_);
  std::vector<Waiter> waiters_ GUARDED_BY(mu_);
};

}  // namespace event
