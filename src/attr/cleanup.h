#pragma once
// Cleanup: junks a Thing left lying in a location, or in a container nobody carries, after a
// delay. The clean-up is an event, "$CLEANUP " and the Thing's UID, queued for the parent of
// the inventory the Thing is in; its handler junks the Thing if it is still there.
// A container being cleaned up takes its contents along, so nothing inside it keeps a
// clean-up of its own.
//
// It queues through the hooks of attr/schedule.h, keeping its event in an
// internal::PendingEvent; its timing, copies, dumps and field are those of every timed
// kind: see TimedKind, which also states its thread-safety. Schedule, Active and Abort read
// inventories: their callers hold the locks of the inventories involved (commands).

#include <chrono>
#include <cstddef>
#include <memory>

#include "attr/timed_kind.h"
#include "has/cleanup.h"

namespace attr {

class Cleanup final : public TimedKind<Cleanup, has::Cleanup, "cleanup", "attr::Cleanup"> {
 public:
  using TimedKind::TimedKind;

  // has::Cleanup
  // Schedules after the delay plus jitter unless Active.
  void Schedule() override;
  // Whether this Thing has a clean-up pending, or a Thing holding it does, at any depth: the
  // walk goes out through the containers (those without a Cleanup of their own included)
  // until an inventory that nobody holds. A Thing without a Locate is active only by its own
  // event. Never on the absent Cleanup.
  bool Active() const override;
  // Aborts the clean-ups of the whole content tree of this Thing's inventory (through
  // containers without a Cleanup too), then cancels its own. The kept time left stays.
  void Abort() override;
  // Schedules with the kept time left and no jitter, even when none is kept (the queue's
  // minimum delay of one second then applies).
  void Resume() override;

 private:
  friend TimedKind;

  // An overdue event keeps its negative time left, so that it is saved and resumed.
  static constexpr PastDue pastDue = PastDue::Negative;

  // The schedule step: aborts (contents included), then queues the clean-up after `delay`
  // plus jitter for the parent of where the Thing is. Queues nothing when it is nowhere.
  void schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter);
  // Abort, `depth` containers down from where it started.
  void abort(std::size_t depth);
  // Aborts the clean-ups of everything inside `thing`'s inventory, at any depth.
  static void abortContents(const Thing& thing, std::size_t depth);
};

std::shared_ptr<Cleanup> NewCleanup(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                    std::chrono::nanoseconds dueIn = {});
// The first Cleanup capability of `thing`, or the absent Cleanup. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::Cleanup& FindCleanup(const Thing& thing);

}  // namespace attr
