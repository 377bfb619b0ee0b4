#include "attr/action.h"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "attr/internal/registry.h"
#include "attr/onaction.h"
#include "attr/thing.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {

Action& Action::Absent() {
  static Action* const absent = new Action(AbsentTag{});
  return *absent;
}

Action::Action(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
               std::chrono::nanoseconds dueIn)
    : Kind(false), after_(after), jitter_(jitter), dueIn_(dueIn) {}

Action::Action(AbsentTag) : Kind(true) {}

void Action::cancelLocked() {
  // Also tells a schedule still queueing outside the lock that it has been overtaken.
  ++generation_;
  if (pending_.cancel) pending_.cancel();
  pending_ = {};
}

std::chrono::nanoseconds Action::timeLeftLocked() const {
  if (!pending_.handle) return dueIn_;
  const auto left = pending_.due - EventNow();
  // An event past its due time is running or about to: nothing of the wait is left.
  return left > std::chrono::nanoseconds::zero() ? left : std::chrono::nanoseconds::zero();
}

void Action::schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  // The line is drawn now, when the event is queued, not when it fires.
  std::string line;
  ThingPtr thing;
  if (Thing* parent = Parent(); parent != nullptr) {
    line = FindOnAction(*parent).ActionText();
    // A Thing not owned by a pointer (or already going) cannot be an event's actor.
    thing = parent->weak_from_this().lock();
  }

  std::uint64_t generation = 0;
  {
    std::lock_guard lock(stateMu_);
    cancelLocked();
    // No line to perform (no OnAction, or one without lines): the Thing does not act, and
    // any time kept for Resume stays.
    if (line.empty() || thing == nullptr || !QueueEvent) return;
    dueIn_ = {};
    generation = generation_;
  }
  // Queueing names the Thing for the log, which takes the Thing's lock; Thing::Free holds
  // that lock while it frees us, so stateMu_ must not be held here.
  QueuedEvent queued = QueueEvent(thing, "$ACTION " + line, delay, jitter);
  std::unique_lock lock(stateMu_);
  if (generation_ == generation) {
    pending_ = std::move(queued);
    return;
  }
  // Aborted, suspended, freed or scheduled again meanwhile: the later call wins.
  lock.unlock();
  if (queued.cancel) queued.cancel();
}

void Action::Schedule() {
  if (!Found()) return;
  schedule(after_, jitter_);
}

void Action::Abort() {
  if (!Found()) return;
  std::lock_guard lock(stateMu_);
  cancelLocked();
}

void Action::Suspend() {
  if (!Found()) return;
  std::lock_guard lock(stateMu_);
  if (!pending_.handle) return;
  dueIn_ = timeLeftLocked();
  cancelLocked();
}

void Action::Resume() {
  if (!Found()) return;
  std::chrono::nanoseconds dueIn{0};
  {
    std::lock_guard lock(stateMu_);
    dueIn = dueIn_;
  }
  if (dueIn == std::chrono::nanoseconds::zero()) return;
  schedule(dueIn, {});
}

void Action::Free() {
  if (!Found()) return;
  {
    std::lock_guard lock(stateMu_);
    cancelLocked();
  }
  Attribute::Free();
}

has::AttributePtr Action::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  std::lock_guard lock(stateMu_);
  return std::make_shared<Action>(after_, jitter_, timeLeftLocked());
}

text::tree::Node* Action::Dump(text::tree::Node* node) const {
  text::tree::Node* line = node->Append("{} {} - after: {}, jitter: {}", fmt::ptr(this), TypeName(),
                                        recordjar::encode::DurationText(after_),
                                        recordjar::encode::DurationText(jitter_));
  std::lock_guard lock(stateMu_);
  line->Branch()->Append("{} {} - due: {}, source: {}", fmt::ptr(pending_.handle.get()),
                         "event::Cancel", recordjar::encode::DurationText(timeLeftLocked()),
                         pending_.handle ? "at" : "in");
  return line;
}

has::MarshaledField Action::Marshal() const {
  if (!Found()) return {};
  std::map<std::string, std::string> pairs{
      {"after", recordjar::encode::Duration(after_)},
      {"jitter", recordjar::encode::Duration(jitter_)},
  };
  std::lock_guard lock(stateMu_);
  if (const auto left = timeLeftLocked(); left > std::chrono::nanoseconds::zero()) {
    pairs.emplace("due_In", recordjar::encode::Duration(left));
  }
  return {"action", recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

has::AttributePtr Action::Unmarshal(std::string_view data) const {
  std::chrono::nanoseconds after{0};
  std::chrono::nanoseconds jitter{0};
  std::chrono::nanoseconds dueIn{0};
  for (const auto& [key, value] : recordjar::decode::PairList(data)) {
    if (key == "AFTER") {
      after = recordjar::decode::Duration(value);
    } else if (key == "JITTER") {
      jitter = recordjar::decode::Duration(value);
    } else if (key == "DUE_IN" || key == "DUE-IN") {
      dueIn = recordjar::decode::Duration(value);
    } else {
      logging::Printf("Action.unmarshal unknown attribute: {}: {}", text::Quote(key),
                      text::Quote(value));
    }
  }
  return NewAction(after, jitter, dueIn);
}

std::shared_ptr<Action> NewAction(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                  std::chrono::nanoseconds dueIn) {
  return std::make_shared<Action>(after, jitter, dueIn);
}

has::Action& FindAction(const Thing& thing) {
  return thing.FindAttr<has::Action>(Action::Absent());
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
