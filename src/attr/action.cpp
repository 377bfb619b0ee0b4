#include "attr/action.h"

#include <mutex>
#include <string>

#include "attr/internal/registry.h"
#include "attr/onaction.h"
#include "attr/thing.h"

namespace attr {

void Action::schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  // The line is drawn now, when the event is queued, not when it fires.
  std::string line;
  ThingPtr thing;
  if (Thing* parent = Parent(); parent != nullptr) {
    line = FindOnAction(*parent).ActionText();
    // A Thing not owned by a pointer (or already going) cannot be an event's actor.
    thing = parent->weak_from_this().lock();
  }
  // No line to perform (no OnAction, or one without lines): the Thing does not act, and
  // any time kept for Resume stays. The pending event is cancelled all the same.
  if (line.empty()) thing = nullptr;
  pending_.Schedule(thing, "$ACTION " + line, delay, jitter);
}

std::shared_ptr<Action> NewAction(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                  std::chrono::nanoseconds dueIn) {
  return std::make_shared<Action>(after, jitter, dueIn);
}

has::Action& FindAction(const Thing& thing) {
  return Action::Find(thing);
}

void RegisterActionKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  std::call_once(once, [] {
    internal::AddMarshaler(Action::Absent(), {"action"});
    internal::AddMarshaler(OnAction::Absent(), {"OnAction"});
  });
}

}  // namespace attr
