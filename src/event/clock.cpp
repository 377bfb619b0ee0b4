#include "event/clock.h"

#include <algorithm>
#include <mutex>

namespace event {

RealClock& RealClock::Instance() {
  static RealClock clock;
  return clock;
}

TimePoint RealClock::Now() const {
  return std::chrono::steady_clock::now();
}

void RealClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          TimePoint due) {
  // "Forever" goes to the plain wait, so no conversion of the far end of the range can
  // overflow inside the library.
  if (due == TimePoint::max()) {
    cv.wait(lock);
    return;
  }
  cv.wait_until(lock, due);
}

FakeClock::FakeClock() : now_(TimePoint{} + std::chrono::hours(24 * 365)) {}

TimePoint FakeClock::Now() const {
  const threads::MutexLock lock(mu_);
  return now_;
}

void FakeClock::Advance(std::chrono::nanoseconds d) {
  std::vector<Waiter> waiters;
  {
    const threads::MutexLock lock(mu_);
    now_ += std::max(d, std::chrono::nanoseconds::zero());
    waiters = waiters_;
  }
  // A waiter registered itself while holding its own mutex and read the old time; taking
  // that mutex here means it is either already asleep on its cv or has seen the new time.
  for (const Waiter& w : waiters) {
    const std::lock_guard lock(*w.mu);
    w.cv->notify_all();
  }
}

void FakeClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          TimePoint due) {
  const Waiter self{lock.mutex(), &cv};
  {
    const threads::MutexLock guard(mu_);
    if (now_ >= due) return;
    waiters_.push_back(self);
  }
  cv.wait(lock);
  const threads::MutexLock guard(mu_);
  auto it = std::find_if(waiters_.begin(), waiters_.end(),
                         [&](const Waiter& w) { return w.mu == self.mu && w.cv == self.cv; });
  if (it != waiters_.end()) waiters_.erase(it);
}

}  // namespace event
