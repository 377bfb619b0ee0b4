#pragma once
// PendingEvent: the bookkeeping of the one event a timed attribute (Action, Reset, Cleanup)
// may have queued: the queue's cancel handle, the due time, the time left that Suspend keeps
// for Resume, and the generation that tells a schedule in flight whether it was overtaken.
//
// It queues through the hooks of attr/schedule.h.
//
// Thread-safety: every member is safe from any thread; the state is guarded by `mu_`, which
// is never held while the queue hook runs (queueing names the actor for the log, which takes
// the actor's lock, and Thing::Free holds a Thing's lock while it frees its attributes). Of
// two racing calls the later one decides what is pending. The owning attribute does its Thing
// lookups before calling in, so no lock of its own is held then either.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "attr/internal/spin_shared_mutex.h"
#include "attr/schedule.h"
#include "text/tree/tree.h"

namespace attr::internal {

class PendingEvent {
 public:
  // What the time left of an event past its due time (running, or about to) reads as.
  enum class PastDue {
    // Nothing is left: 0. (Action: an overdue event is neither kept nor saved.)
    Zero,
    // The negative time since it fell due, as it is. (Reset, Cleanup: a kept time that is
    // not zero is resumed, after the queue's minimum of one second.)
    Negative,
  };

  // One consistent reading, for copies, dumps and saving.
  struct State {
    // The queue's handle (dumps print its address); null when nothing is pending.
    const void* handle = nullptr;
    bool pending = false;
    // Pending: the time left until the due time (see PastDue). Otherwise the kept time left.
    std::chrono::nanoseconds left{0};
  };

  // Nothing pending; `dueIn` is a time left kept for Resume (0 keeps none).
  explicit PendingEvent(PastDue pastDue, std::chrono::nanoseconds dueIn = {});
  PendingEvent(const PendingEvent&) = delete;
  PendingEvent& operator=(const PendingEvent&) = delete;
  // Does not cancel: the owner cancels in its Free.
  ~PendingEvent() = default;

  // Cancels the pending event, if any. Then, when `actor` is not null and the queue hook is
  // installed, queues `input` for it after `delay` plus a random part of `jitter` and forgets
  // the kept time left; otherwise nothing is queued and the kept time stays.
  void Schedule(const ThingPtr& actor, std::string_view input, std::chrono::nanoseconds delay,
                std::chrono::nanoseconds jitter);
  // Cancels the pending event, if any (raising its handle once and forgetting it), and
  // overtakes any Schedule in flight. The kept time left stays.
  void Cancel();
  // If an event is pending: keeps its time left (see PastDue) and cancels it. Otherwise
  // nothing changes. Answers whether an event was pending.
  bool Suspend();

  bool Pending() const;
  // Appends beneath `line` the due line dumps show: the handle, the time left, and whether it
  // runs "at" a pending due time or is kept "in" reserve.
  void DumpDue(text::tree::Node* line) const;
  // The kept time left (0 while an event is pending).
  std::chrono::nanoseconds DueIn() const;
  State Read() const;
  // The time left that saving writes, if any: a pending event's whatever its sign (with
  // PastDue::Zero an overdue one has none), a kept one when it is positive.
  std::optional<std::chrono::nanoseconds> SavedDueIn() const;

 private:
  void cancelLocked() REQUIRES(mu_);
  std::chrono::nanoseconds timeLeftLocked() const REQUIRES_SHARED(mu_);

  const PastDue pastDue_;

  mutable SpinSharedMutex mu_;          // held only for a few plain fields
  QueuedEvent queued_ GUARDED_BY(mu_);  // handle empty: nothing pending
  std::chrono::nanoseconds dueIn_ GUARDED_BY(mu_){0};
  // Raised by every cancel, so a Schedule that queued with the lock released can tell
  // whether its event is still the one wanted.
  std::uint64_t generation_ GUARDED_BY(mu_) = 0;
};

}  // namespace attr::internal
