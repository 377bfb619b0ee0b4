#pragma once
// SlotItem: what the holdable, wearable and wieldable kinds share. Each says which body
// slots the item takes for its purpose, in a list its copies share, and refuses JUNK while
// the actor's body uses the item. They differ only in their capability and their names,
// which the template's arguments give:
//
//   using Wearable = SlotItem<has::Wearable, "wearable", "attr::Wearable">;
//
// Thread-safety: the slot list is constant after construction and shared between copies,
// so every operation is safe from any thread without a lock of its own. The absent object
// of each kind is immortal and has no slots.

#include <fmt/format.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attr/attribute.h"
#include "attr/body.h"
#include "attr/internal/literal.h"
#include "attr/thing.h"
#include "has/slotable.h"
#include "has/vetoes.h"
#include "text/quote.h"
#include "text/tree/tree.h"

namespace attr {

template <typename Interface, internal::Literal field, internal::Literal typeName>
class SlotItem final : public Kind<Interface, has::Vetoes> {
  using base = Kind<Interface, has::Vetoes>;

 public:
  using Names = std::vector<std::string>;

  // The absent object (Found is false, no slots); also the registry's prototype.
  static SlotItem& Absent() {
    static SlotItem* const absent = new SlotItem(std::shared_ptr<const Names>{}, true);
    return *absent;
  }
  // Shares `slots`; null counts as none.
  explicit SlotItem(std::shared_ptr<const Names> slots) : SlotItem(std::move(slots), false) {}

  // The kind's New function: an item taking `slots`.
  static std::shared_ptr<SlotItem> Of(Names slots) {
    return std::make_shared<SlotItem>(std::make_shared<const Names>(std::move(slots)));
  }
  // The kind's Find function: the first attribute of `thing` with the kind's capability, or
  // the absent one. Valid while the caller's locks keep the attribute in the Thing's list.
  static Interface& Find(const Thing& thing) { return thing.FindAttr<Interface>(Absent()); }

  // has::Slotable
  const Names& Slots() const override { return *slots_; }

  // has::Vetoes
  using has::Vetoes::Check;
  // Refuses JUNK while the actor's body uses the item (see JunkVeto).
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override {
    if (!this->Found()) return nullptr;
    return JunkVeto(this->Parent(), actor, cmds);
  }

  // has::Attribute
  // The copy shares the same slot list.
  has::AttributePtr Copy() const override {
    // The absent object is immortal: hand it out without a count to share between threads.
    if (!this->Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
    return std::make_shared<SlotItem>(slots_);
  }
  text::tree::Node* Dump(text::tree::Node* node) const override {
    std::string names;
    for (const std::string& name : *slots_) {
      if (!names.empty()) names.append(", ");
      names.append(text::Quote(name));
    }
    return node->Append("{} {} - slots: {} [{}]", fmt::ptr(this), TypeName(), slots_->size(),
                        names);
  }
  // The field: each slot name with its count.
  has::MarshaledField Marshal() const override {
    if (!this->Found()) return {};
    return {std::string(field.view()), EncodeSlots(*slots_)};
  }
  has::AttributePtr Unmarshal(std::string_view data) const override {
    return std::make_shared<SlotItem>(std::make_shared<const Names>(DecodeSlots(data)));
  }
  std::string_view TypeName() const override { return typeName.view(); }

  // attr::Attribute: also Slotable, which Kind does not list, as the interface derives it.
  void* As(has::Capability c) noexcept override {
    if (c == has::Capability::Slotable) return static_cast<has::Slotable*>(this);
    return base::As(c);
  }

 private:
  SlotItem(std::shared_ptr<const Names> slots, bool absent)
      : base(absent, has::Bit(has::Capability::Slotable)),
        slots_(slots ? std::move(slots) : std::make_shared<const Names>()) {}

  const std::shared_ptr<const Names> slots_;  // constant after construction, never null
};

}  // namespace attr
