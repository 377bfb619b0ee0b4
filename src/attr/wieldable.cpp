#include "attr/wieldable.h"

#include <fmt/format.h>

#include <utility>

#include "attr/body.h"
#include "attr/thing.h"
#include "text/quote.h"

namespace attr {

Wieldable& Wieldable::Absent() {
  static Wieldable* const absent = new Wieldable(AbsentTag{});
  return *absent;
}

Wieldable::Wieldable(std::shared_ptr<const Names> slots)
    : Kind(false, has::Bit(has::Capability::Slotable)),
      slots_(slots ? std::move(slots) : std::make_shared<const Names>()) {}

Wieldable::Wieldable(AbsentTag)
    : Kind(true, has::Bit(has::Capability::Slotable)), slots_(std::make_shared<const Names>()) {}

void* Wieldable::As(has::Capability c) noexcept {
  if (c == has::Capability::Slotable) return static_cast<has::Slotable*>(this);
  return Kind::As(c);
}

has::VetoPtr Wieldable::Check(const Thing& actor, std::span<const std::string_view> cmds) const {
  if (!Found()) return nullptr;
  return JunkVeto(Parent(), actor, cmds);
}

has::AttributePtr Wieldable::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Wieldable>(slots_);
}

text::tree::Node* Wieldable::Dump(text::tree::Node* node) const {
  std::string names;
  for (const std::string& name : *slots_) {
    if (!names.empty()) names.append(", ");
    names.append(text::Quote(name));
  }
  return node->Append("{} {} - slots: {} [{}]", fmt::ptr(this), TypeName(), slots_->size(), names);
}

has::MarshaledField Wieldable::Marshal() const {
  if (!Found()) return {};
  return {"wieldable", EncodeSlots(*slots_)};
}

has::AttributePtr Wieldable::Unmarshal(std::string_view data) const {
  return NewWieldable(DecodeSlots(data));
}

std::shared_ptr<Wieldable> NewWieldable(std::vector<std::string> slots) {
  return std::make_shared<Wieldable>(std::make_shared<const Wieldable::Names>(std::move(slots)));
}

has::Wieldable& FindWieldable(const Thing& thing) {
  return thing.FindAttr<has::Wieldable>(Wieldable::Absent());
}

}  // namespace attr
