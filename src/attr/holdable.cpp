#include "attr/holdable.h"

#include <fmt/format.h>

#include <utility>

#include "attr/body.h"
#include "attr/thing.h"
#include "text/quote.h"

namespace attr {

Holdable& Holdable::Absent() {
  static Holdable* const absent = new Holdable(AbsentTag{});
  return *absent;
}

Holdable::Holdable(std::shared_ptr<const Names> slots)
    : Kind(false, has::Bit(has::Capability::Slotable)),
      slots_(slots ? std::move(slots) : std::make_shared<const Names>()) {}

Holdable::Holdable(AbsentTag)
    : Kind(true, has::Bit(has::Capability::Slotable)), slots_(std::make_shared<const Names>()) {}

void* Holdable::As(has::Capability c) noexcept {
  if (c == has::Capability::Slotable) return static_cast<has::Slotable*>(this);
  return Kind::As(c);
}

has::VetoPtr Holdable::Check(const Thing& actor, std::span<const std::string_view> cmds) const {
  if (!Found()) return nullptr;
  return JunkVeto(Parent(), actor, cmds);
}

has::AttributePtr Holdable::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Holdable>(slots_);
}

text::tree::Node* Holdable::Dump(text::tree::Node* node) const {
  std::string names;
  for (const std::string& name : *slots_) {
    if (!names.empty()) names.append(", ");
    names.append(text::Quote(name));
  }
  return node->Append("{} {} - slots: {} [{}]", fmt::ptr(this), TypeName(), slots_->size(), names);
}

has::MarshaledField Holdable::Marshal() const {
  if (!Found()) return {};
  return {"holdable", EncodeSlots(*slots_)};
}

has::AttributePtr Holdable::Unmarshal(std::string_view data) const {
  return NewHoldable(DecodeSlots(data));
}

std::shared_ptr<Holdable> NewHoldable(std::vector<std::string> slots) {
  return std::make_shared<Holdable>(std::make_shared<const Holdable::Names>(std::move(slots)));
}

std::shared_ptr<has::Holdable> FindHoldable(const Thing& thing) {
  has::Holdable& found = thing.FindAttr<has::Holdable>(Holdable::Absent());
  // Not owned: the attribute belongs to the Thing (or is the immortal absent object).
  if (found.Found() || FindBody(thing).Found()) return {std::shared_ptr<void>{}, &found};
  // Any plain object fits in one hand. The default stays out of the Thing's list, so it is
  // no veto checker of it; its parent is the Thing only so that a body can find the item.
  std::shared_ptr<Holdable> hand = NewHoldable({"HAND"});
  hand->SetParent(const_cast<Thing*>(&thing));
  return hand;
}

}  // namespace attr
