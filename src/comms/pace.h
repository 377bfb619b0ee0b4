#pragma once
// InputPace: how fast one connection's lines may run. A connection may run `burst` lines at
// once and `rate` lines a second after that; a line that comes sooner waits its turn (it is
// never dropped), and while it waits the connection reads nothing more, so a client that
// floods fills the kernel's buffers and its own TCP window instead of the server's memory,
// and cannot make others' output pile up faster than they read it.
//
// The schedule is a virtual clock: `due_` is when the line after the last one would run at
// the steady rate, and a line may run as early as `tolerance_` (the burst less one line) before
// its due time.
//
// Thread-safety: none; a connection's pace is touched only on its executor.

#include <chrono>
#include <cstdint>

namespace comms {

class InputPace {
 public:
  using Clock = std::chrono::steady_clock;

  // `rate` lines a second after a burst of `burst` (at least one); a rate of zero or less
  // paces nothing.
  InputPace(std::int64_t rate, std::int64_t burst);

  bool Enabled() const { return interval_ > Clock::duration::zero(); }
  // When a line that is ready at `now` may run; the line counts as run then. Calls come in
  // the order of their lines, with `now` never going back.
  Clock::time_point Schedule(Clock::time_point now);

 private:
  Clock::duration interval_{0};
  Clock::duration tolerance_{0};
  Clock::time_point due_{};
  bool started_ = false;
};

}  // namespace comms
