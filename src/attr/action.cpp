#include "attr/action.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "attr/internal/registry.h"
#include "attr/internal/timing.h"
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
    : Kind(false),
      after_(after),
      jitter_(jitter),
      pending_(internal::PendingEvent::PastDue::Zero, dueIn) {}

Action::Action(AbsentTag) : Kind(true), pending_(internal::PendingEvent::PastDue::Zero) {}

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

void Action::Schedule() {
  if (!Found()) return;
  schedule(after_, jitter_);
}

void Action::Abort() {
  if (!Found()) return;
  pending_.Cancel();
}

void Action::Suspend() {
  if (!Found()) return;
  pending_.Suspend();
}

void Action::Resume() {
  if (!Found()) return;
  const std::chrono::nanoseconds dueIn = pending_.DueIn();
  if (dueIn == std::chrono::nanoseconds::zero()) return;
  schedule(dueIn, {});
}

void Action::Free() {
  if (!Found()) return;
  pending_.Cancel();
  Attribute::Free();
}

has::AttributePtr Action::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Action>(after_, jitter_, pending_.Read().left);
}

text::tree::Node* Action::Dump(text::tree::Node* node) const {
  text::tree::Node* line = node->Append("{} {} - after: {}, jitter: {}", fmt::ptr(this), TypeName(),
                                        recordjar::encode::DurationText(after_),
                                        recordjar::encode::DurationText(jitter_));
  pending_.DumpDue(line);
  return line;
}

has::MarshaledField Action::Marshal() const {
  if (!Found()) return {};
  std::map<std::string, std::string> pairs{
      {"after", recordjar::encode::Duration(after_)},
      {"jitter", recordjar::encode::Duration(jitter_)},
  };
  if (const auto left = pending_.Read().left; left > std::chrono::nanoseconds::zero()) {
    pairs.emplace("due_In", recordjar::encode::Duration(left));
  }
  return {"action", recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

has::AttributePtr Action::Unmarshal(std::string_view data) const {
  internal::Timing timing;
  for (const auto& [key, value] : recordjar::decode::PairList(data)) {
    if (timing.Take(key, value)) continue;
    logging::Printf("Action.unmarshal unknown attribute: {}: {}", text::Quote(key),
                    text::Quote(value));
  }
  return NewAction(timing.after, timing.jitter, timing.dueIn);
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
