#include "comms/pace.h"

#include <algorithm>

namespace comms {
namespace {

// Past these the arithmetic of the schedule could overflow; a pace this loose is no pace.
constexpr std::int64_t fastestRate = 1'000'000'000;
constexpr std::int64_t largestBurst = 1'000'000'000;

}  // namespace

InputPace::InputPace(std::int64_t rate, std::int64_t burst) {
  if (rate <= 0 || rate > fastestRate) return;
  interval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / rate;
  tolerance_ = interval_ * (std::clamp<std::int64_t>(burst, 1, largestBurst) - 1);
}

InputPace::Clock::time_point InputPace::Schedule(Clock::time_point now) {
  if (!Enabled()) return now;
  if (!started_) {
    // A connection starts with its whole burst to spend.
    due_ = now;
    started_ = true;
  }
  const Clock::time_point run = std::max(now, due_ - tolerance_);
  due_ = std::max(due_, run) + interval_;
  return run;
}

}  // namespace comms
