#pragma once
// Wearable: an item that can be worn, and the body slots that takes. While the item is in use,
// it refuses to be junked.
//
// Thread-safety: the slot list is constant after construction and shared between copies, so
// every operation is safe from any thread without a lock of its own. The absent Wearable is
// one immortal object with no slots.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/vetoes.h"
#include "has/wearable.h"

namespace attr {

class Thing;

class Wearable final : public Kind<has::Wearable, has::Vetoes> {
 public:
  using Names = std::vector<std::string>;

  // The absent Wearable (Found is false, no slots); also the registry's prototype.
  static Wearable& Absent();
  // Shares `slots`; null counts as none.
  explicit Wearable(std::shared_ptr<const Names> slots);

  // has::Wearable
  bool IsWearable() const override { return true; }
  const Names& Slots() const override { return *slots_; }

  // has::Vetoes
  using has::Vetoes::Check;
  // Refuses JUNK while the actor's body uses the item (see JunkVeto).
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override;

  // has::Attribute
  // The copy shares the same slot list.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // "wearable": each slot name with its count.
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Wearable"; }

  // attr::Attribute: also Slotable, which Kind does not list, as has::Wearable derives it.
  void* As(has::Capability c) noexcept override;

 private:
  struct AbsentTag {};
  explicit Wearable(AbsentTag);

  const std::shared_ptr<const Names> slots_;  // constant after construction, never null
};

std::shared_ptr<Wearable> NewWearable(std::vector<std::string> slots);
// The Wearable of `thing`, or the absent Wearable. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wearable& FindWearable(const Thing& thing);

}  // namespace attr
