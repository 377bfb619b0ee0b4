#pragma once
// Action: makes a Thing in play perform one of its OnAction lines at random intervals, as
// if it had typed it. Each performance is an event, "$ACTION " and the chosen line, queued
// with the Thing as actor; its handler performs the line and calls Action again.
//
// It queues through the hooks of attr/schedule.h, keeping its event in an
// internal::PendingEvent; its timing, copies, dumps and field are those of every timed
// kind: see TimedKind, which also states its thread-safety.

#include <chrono>
#include <memory>

#include "attr/timed_kind.h"
#include "has/action.h"

namespace attr {

class Action final : public TimedKind<Action, has::Action, "action", "attr::Action"> {
 public:
  using TimedKind::TimedKind;

 private:
  friend TimedKind;

  // An overdue event has no time left: it is neither kept by Suspend nor saved.
  static constexpr PastDue pastDue = PastDue::Zero;

  // Draws the line to perform and queues it with the Thing as actor.
  void schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter);
};

std::shared_ptr<Action> NewAction(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                  std::chrono::nanoseconds dueIn = {});
// The first Action capability of `thing`, or the absent Action. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Action& FindAction(const Thing& thing);

// Enters "action" and "OnAction" into the registry. Start-up only; safe to call again.
void RegisterActionKinds();

}  // namespace attr
