#include "attr/door.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "attr/exits.h"
#include "attr/internal/registry.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "has/inventory.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {
namespace {

constexpr std::string_view stateTypeName = "attr::Door::State";
constexpr std::string_view cancelTypeName = "event::Cancel";

// Whether the door goes back to its resting state by itself: reset plus jitter is not zero.
// Durations from a file can be anywhere in their range; a sum too large to hold is not zero.
bool returnsBySelf(std::chrono::nanoseconds reset, std::chrono::nanoseconds jitter) {
  std::chrono::nanoseconds::rep sum = 0;
  return __builtin_add_overflow(reset.count(), jitter.count(), &sum) || sum != 0;
}

}  // namespace

Door& Door::Absent() {
  static Door* const absent = new Door(AbsentTag{});
  return *absent;
}

Door::Door(::has::Direction direction, bool open, std::chrono::nanoseconds reset,
           std::chrono::nanoseconds jitter)
    : Kind(false), direction_(direction), state_(std::make_shared<State>(open, reset, jitter)) {}

Door::Door(AbsentTag) : Kind(true) {}

bool Door::Opened() const {
  return state_ != nullptr && state_->open;
}

bool Door::Closed() const {
  return state_ != nullptr && !state_->open;
}

void Door::turn(bool open, std::string_view undo) {
  if (!Found() || state_ == nullptr) return;
  // Kept by us for the call: nothing here may lose the state under our feet.
  const std::shared_ptr<State> state = state_;
  if (state->open == open) return;
  state->pending.Cancel();
  state->open = open;
  if (state->open == state->initOpen || !returnsBySelf(state->reset, state->jitter)) return;

  Thing* parent = Parent();
  if (parent == nullptr) return;
  // A Thing not owned by a pointer (or already going) cannot be an event's actor.
  const ThingPtr thing = parent->weak_from_this().lock();
  if (thing == nullptr) return;
  state->pending.Schedule(thing, std::string(undo) + thing->UID(), state->reset, state->jitter);
}

void Door::Open() {
  turn(true, "CLOSE ");
}

void Door::Close() {
  turn(false, "OPEN ");
}

void Door::OtherSide() {
  if (!Found() || state_ == nullptr || state_->otherSide) return;
  Thing* parent = Parent();
  if (parent == nullptr) {
    logging::Printf("Door attribute has no parent");
    return;
  }
  const std::string name = FindName(*parent).NameText("'door'");

  // The copy of this very door sits at the same place among the copy's doors as this one
  // among its Thing's, since a copy keeps the attribute order.
  const std::vector<has::Door*> doors = parent->FindAttrs<has::Door>();
  std::size_t index = 0;
  while (index < doors.size() && doors[index] != static_cast<const has::Door*>(this)) ++index;
  ThingPtr copy = parent->DeepCopy();
  const std::vector<has::Door*> copies = copy->FindAttrs<has::Door>();
  auto* other = index < copies.size() ? dynamic_cast<Door*>(copies[index]) : nullptr;
  if (other == nullptr) return;
  other->state_ = state_;
  other->direction_ = Return(direction_);
  // From here on no second attempt is made, whatever stops the placing below; the copy is
  // then simply dropped.
  state_->otherSide = true;

  has::Inventory* where = FindLocate(*parent).Where();
  if (where == nullptr) {
    logging::Printf("Parent of door {} is nowhere, cannot create other side", text::Quote(name));
    return;
  }
  const Thing* location = where->Parent();
  if (location == nullptr || !FindExits(*location).Found()) {
    logging::Printf("Parent of door {} has no exits, cannot create other side", text::Quote(name));
    return;
  }
  has::Inventory* to = FindExits(*location).LeadsTo(direction_);
  if (to == nullptr) {
    logging::Printf("There is no exit {} for Door {} to block, cannot add other side",
                    text::Quote(attr::ToName(direction_)), text::Quote(name));
    return;
  }
  to->Add(copy);
  copy->SetOrigins();
  to->Enable(copy);
}

std::string Door::DescriptionText() const {
  return Opened() ? "It is open." : "It is closed.";
}

has::VetoPtr Door::Check(const Thing& /*actor*/, std::span<const std::string_view> cmds) const {
  if (!Found() || state_ == nullptr || state_->open || cmds.empty()) return nullptr;
  const has::DirectionResult going = attr::NormalizeDirection(cmds.front());
  if (!going.ok() || going.direction != direction_) return nullptr;
  const Thing* parent = Parent();
  const std::string name =
      parent != nullptr ? FindName(*parent).NameText("something") : std::string("something");
  return NewVeto(cmds.front(), fmt::format("You cannot go {}, {} is blocking your way.",
                                           attr::ToName(direction_), name));
}

has::AttributePtr Door::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  if (state_ == nullptr) return NewDoor(direction_, false, {}, {});
  return NewDoor(direction_, state_->initOpen, state_->reset, state_->jitter);
}

text::tree::Node* Door::Dump(text::tree::Node* node) const {
  text::tree::Node* line = node->Append("{} {} - exit: {}", fmt::ptr(this), TypeName(),
                                        text::Quote(attr::ToName(direction_)));
  if (state_ == nullptr) return line;
  const State& state = *state_;
  text::tree::Node* stateLine = line->Branch()->Append(
      "{} {} - reset: {}, jitter: {}, initially open: {}, open: {}", fmt::ptr(&state),
      stateTypeName, text::Quote(recordjar::encode::DurationText(state.reset)),
      text::Quote(recordjar::encode::DurationText(state.jitter)), state.initOpen, state.open);
  const internal::PendingEvent::State pending = state.pending.Read();
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(pending.left);
  if (pending.pending && left > std::chrono::seconds::zero()) {
    stateLine->Branch()->Append("{} {} - due: {}", fmt::ptr(pending.handle), cancelTypeName,
                                recordjar::encode::DurationText(left));
  } else {
    stateLine->Branch()->Append("{} {} - due: expired", fmt::ptr(pending.handle), cancelTypeName);
  }
  return line;
}

void Door::Free() {
  if (!Found()) return;
  if (state_ != nullptr) state_->pending.Cancel();
  state_.reset();
  Attribute::Free();
}

has::MarshaledField Door::Marshal() const {
  if (!Found()) return {};
  const State resting(false, {}, {});
  const State& state = state_ != nullptr ? *state_ : resting;
  const std::map<std::string, std::string> pairs{
      {"exit", std::string(attr::ToName(direction_))},
      {"reset", recordjar::encode::Duration(state.reset)},
      {"jitter", recordjar::encode::Duration(state.jitter)},
      {"open", state.initOpen ? "TRUE" : "FALSE"},
  };
  return {"door", recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

has::AttributePtr Door::Unmarshal(std::string_view data) const {
  ::has::Direction direction = North;
  bool open = false;
  std::chrono::nanoseconds reset{0};
  std::chrono::nanoseconds jitter{0};
  // The decoder gives keys and values as keywords: upper-cased, without white space.
  for (const auto& [key, value] : recordjar::decode::PairList(data)) {
    if (key == "EXIT") {
      // A word that names no direction leaves the door blocking north.
      if (const has::DirectionResult d = attr::NormalizeDirection(value); d.ok()) {
        direction = d.direction;
      }
    } else if (key == "OPEN") {
      open = recordjar::decode::Boolean(value);
    } else if (key == "RESET") {
      reset = recordjar::decode::Duration(value);
    } else if (key == "JITTER") {
      jitter = recordjar::decode::Duration(value);
    } else {
      logging::Printf("Door.unmarshal unknown attribute: {}: {}", text::Quote(key),
                      text::Quote(value));
    }
  }
  return NewDoor(direction, open, reset, jitter);
}

std::shared_ptr<Door> NewDoor(Direction direction, bool open, std::chrono::nanoseconds reset,
                              std::chrono::nanoseconds jitter) {
  return std::make_shared<Door>(direction, open, reset, jitter);
}

has::Door& FindDoor(const Thing& thing) {
  return thing.FindAttr<has::Door>(Door::Absent());
}

void RegisterDoorKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  std::call_once(once, [] { internal::AddMarshaler(Door::Absent(), {"door"}); });
}

}  // namespace attr
