#pragma once
// Reset: brings a Thing taken out of play back to where the zone put it (its origin) after a
// delay, and makes a spawning template hand out fresh copies of itself. The return is an
// event, "$RESET " and the Thing's UID, queued for the parent of the origin (the location or
// container the Thing belongs in); its handler brings the Thing back into play.
//
// It queues through the hooks of attr/schedule.h, keeping its event in an
// internal::PendingEvent.
//
// Thread-safety: the settings are constant after construction and `spawned_` is atomic; the
// pending event, its due time and the time kept by Suspend are guarded by the PendingEvent,
// so any operation is safe from any thread. No lock of the attribute is held while the queue
// or a Thing is asked anything. Spawn changes inventories: its caller holds the locks of the
// template's origin and of where it is (commands). The absent Reset is one immortal
// object on which every operation does nothing.

#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>

#include "attr/attribute.h"
#include "attr/internal/pending_event.h"
#include "has/reset.h"

namespace attr {

class Thing;
using ThingPtr = std::shared_ptr<Thing>;

class Reset final : public Kind<has::Reset> {
 public:
  // The absent Reset (Found is false, zeros, not unique); also the registry's prototype.
  static Reset& Absent();
  // Idle until Schedule, Spawn or Resume. `dueIn` is a time left kept for Resume; 0 keeps
  // none.
  Reset(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter, bool spawn, bool wait,
        std::chrono::nanoseconds dueIn = {});

  // has::Reset
  void Schedule() override;
  void Abort() override;
  void Suspend() override;
  void Resume() override;
  // For a spawning template: a shallow copy without Reset and origin, holding copies of the
  // template's spawnable contents and the template's other contents themselves, added and
  // enabled where the template is; the template is disabled in its origin and its return
  // queued. Null when the Thing does not spawn.
  ThingPtr Spawn() override;
  bool Spawnable() const override { return spawn_; }
  // The absent Reset is not unique.
  bool Unique() const override { return Found() && !spawn_; }
  void Spawned() override;
  bool IsSpawned() const override;
  bool Wait() const override { return wait_; }

  // has::Attribute
  // The same settings, not spawned, nothing pending; it keeps as its time left what this one
  // has left, so a Resume of the copy continues the countdown.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Cancels the pending event, then releases the parent.
  void Free() override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Reset"; }

 private:
  struct AbsentTag {};
  explicit Reset(AbsentTag);

  // The schedule step: cancels what is pending and queues the return after `delay` plus
  // jitter for the parent of the origin. Queues nothing when the Thing has no origin.
  void schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter);

  // Constant after construction.
  const std::chrono::nanoseconds after_{0};
  const std::chrono::nanoseconds jitter_{0};
  const bool spawn_ = false;
  const bool wait_ = false;

  // A copy made while spawning a container's contents; never saved.
  std::atomic<bool> spawned_{false};
  // An overdue event keeps its negative time left, so that it is saved and resumed.
  internal::PendingEvent pending_;
};

std::shared_ptr<Reset> NewReset(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                bool spawn, bool wait, std::chrono::nanoseconds dueIn = {});
// The first Reset capability of `thing`, or the absent Reset. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Reset& FindReset(const Thing& thing);

// Enters "reset", "OnReset", "cleanup" and "OnCleanup" into the registry. Start-up only;
// safe to call again.
void RegisterResetKinds();

}  // namespace attr
