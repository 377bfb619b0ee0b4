#include "attr/wearable.h"

#include <fmt/format.h>

#include <utility>

#include "attr/body.h"
#include "attr/thing.h"
#include "text/quote.h"

namespace attr {

Wearable& Wearable::Absent() {
  static Wearable* const absent = new Wearable(AbsentTag{});
  return *absent;
}

Wearable::Wearable(std::shared_ptr<const Names> slots)
    : Kind(false, has::Bit(has::Capability::Slotable)),
      slots_(slots ? std::move(slots) : std::make_shared<const Names>()) {}

Wearable::Wearable(AbsentTag)
    : Kind(true, has::Bit(has::Capability::Slotable)), slots_(std::make_shared<const Names>()) {}

void* Wearable::As(has::Capability c) noexcept {
  if (c == has::Capability::Slotable) return static_cast<has::Slotable*>(this);
  return Kind::As(c);
}

has::VetoPtr Wearable::Check(const Thing& actor, std::span<const std::string_view> cmds) const {
  if (!Found()) return nullptr;
  return JunkVeto(Parent(), actor, cmds);
}

has::AttributePtr Wearable::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Wearable>(slots_);
}

text::tree::Node* Wearable::Dump(text::tree::Node* node) const {
  std::string names;
  for (const std::string& name : *slots_) {
    if (!names.empty()) names.append(", ");
    names.append(text::Quote(name));
  }
  return node->Append("{} {} - slots: {} [{}]", fmt::ptr(this), TypeName(), slots_->size(), names);
}

has::MarshaledField Wearable::Marshal() const {
  if (!Found()) return {};
  return {"wearable", EncodeSlots(*slots_)};
}

has::AttributePtr Wearable::Unmarshal(std::string_view data) const {
  return NewWearable(DecodeSlots(data));
}

std::shared_ptr<Wearable> NewWearable(std::vector<std::string> slots) {
  return std::make_shared<Wearable>(std::make_shared<const Wearable::Names>(std::move(slots)));
}

has::Wearable& FindWearable(const Thing& thing) {
  return thing.FindAttr<has::Wearable>(Wearable::Absent());
}

}  // namespace attr
