#pragma once
// Cleanup: junks a Thing left lying in a location, or in a container nobody carries, after a
// delay. The clean-up is an event, "$CLEANUP " and the Thing's UID, queued for the parent of
// the inventory the Thing is in; its handler junks the Thing if it is still there.
// A container being cleaned up takes its contents along, so nothing inside it keeps a
// clean-up of its own.
//
// It queues through the hooks of attr/schedule.h, keeping its event in an
// internal::PendingEvent.
//
// Thread-safety: the delay and jitter are constant after construction; the pending event,
// its due time and the time kept by Suspend are guarded by the PendingEvent, so any
// operation is safe from any thread. No lock of the attribute is held while the queue or a
// Thing is asked anything. Schedule, Active and Abort read inventories: their callers hold
// the locks of the inventories involved (commands). The absent Cleanup is one
// immortal object on which every operation does nothing.

#include <chrono>
#include <memory>
#include <string_view>

#include "attr/attribute.h"
#include "attr/internal/pending_event.h"
#include "has/cleanup.h"

namespace attr {

class Thing;

class Cleanup final : public Kind<has::Cleanup> {
 public:
  // The absent Cleanup (Found is false, zeros, never active); also the registry's prototype.
  static Cleanup& Absent();
  // Idle until Schedule or Resume. `dueIn` is a time left kept for Resume.
  Cleanup(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
          std::chrono::nanoseconds dueIn = {});

  // has::Cleanup
  // Schedules after the delay plus jitter unless Active.
  void Schedule() override;
  // Whether this Thing has a clean-up pending, or a Thing holding it does, at any depth: the
  // walk goes out through the containers (those without a Cleanup of their own included)
  // until an inventory that nobody holds. A Thing without a Locate is active only by its own
  // event.
  bool Active() const override;
  // Aborts the clean-ups of the whole content tree of this Thing's inventory (through
  // containers without a Cleanup too), then cancels its own. The kept time left stays.
  void Abort() override;
  void Suspend() override;
  // Schedules with the kept time left and no jitter, even when none is kept (the queue's
  // minimum delay of one second then applies).
  void Resume() override;

  // has::Attribute
  // The same delay and jitter, nothing pending; it keeps as its time left what this one has
  // left.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Cancels the pending event, then releases the parent.
  void Free() override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Cleanup"; }

 private:
  struct AbsentTag {};
  explicit Cleanup(AbsentTag);

  // The schedule step: aborts (contents included), then queues the clean-up after `delay`
  // plus jitter for the parent of where the Thing is. Queues nothing when it is nowhere.
  void schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter);
  // Abort, `depth` containers down from where it started.
  void abort(std::size_t depth);
  // Aborts the clean-ups of everything inside `thing`'s inventory, at any depth.
  static void abortContents(const Thing& thing, std::size_t depth);

  // Constant after construction.
  const std::chrono::nanoseconds after_{0};
  const std::chrono::nanoseconds jitter_{0};

  // An overdue event keeps its negative time left, so that it is saved and resumed.
  internal::PendingEvent pending_;
};

std::shared_ptr<Cleanup> NewCleanup(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                    std::chrono::nanoseconds dueIn = {});
// The first Cleanup capability of `thing`, or the absent Cleanup. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::Cleanup& FindCleanup(const Thing& thing);

}  // namespace attr
