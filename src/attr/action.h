#pragma once
// Action: makes a Thing in play perform one of its OnAction lines at random intervals, as
// if it had typed it. Each performance is an event, "$ACTION " and the chosen line, queued
// with the Thing as actor; its handler performs the line and calls Action again.
//
// It queues through the hooks of attr/schedule.h, keeping its event in an
// internal::PendingEvent.
//
// Thread-safety: the interval and jitter are constant after construction; the pending
// event, its due time and the time kept by Suspend are guarded by the PendingEvent, so any
// operation is safe from any thread. Neither the Thing's lookups nor the queue are called
// with a lock of the attribute held, since Thing::Free frees the attribute under the Thing's
// lock; of two racing calls the later one decides what is pending. The absent
// Action is one immortal object on which every operation does nothing.

#include <chrono>
#include <memory>
#include <string_view>

#include "attr/attribute.h"
#include "attr/internal/pending_event.h"
#include "has/action.h"

namespace attr {

class Thing;
using ThingPtr = std::shared_ptr<Thing>;

class Action final : public Kind<has::Action> {
 public:
  // The absent Action (Found is false, zeros); also the registry's prototype.
  static Action& Absent();
  // Idle until Schedule or Resume. `dueIn` is a time left kept for Resume; 0 keeps none.
  Action(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
         std::chrono::nanoseconds dueIn = {});

  // has::Action
  void Schedule() override;
  void Abort() override;
  void Suspend() override;
  void Resume() override;

  // has::Attribute
  // A copy has nothing pending; it keeps as its time left what this one has left.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Cancels the pending event, then releases the parent.
  void Free() override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Action"; }

 private:
  struct AbsentTag {};
  explicit Action(AbsentTag);

  void schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter);

  // Constant after construction.
  const std::chrono::nanoseconds after_{0};
  const std::chrono::nanoseconds jitter_{0};

  // An overdue event has no time left: it is neither kept by Suspend nor saved.
  internal::PendingEvent pending_;
};

std::shared_ptr<Action> NewAction(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                  std::chrono::nanoseconds dueIn = {});
// The first Action capability of `thing`, or the absent Action. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Action& FindAction(const Thing& thing);

// Enters "action" and "OnAction" into the registry. Start-up only; safe to call again.
void RegisterActionKinds();

}  // namespace attr
