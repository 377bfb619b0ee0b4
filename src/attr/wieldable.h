#pragma once
// Wieldable: an item that can be wielded, and the body slots that takes. While the item is in use,
// it refuses to be junked.
//
// Thread-safety: the slot list is constant after construction and shared between copies, so
// every operation is safe from any thread without a lock of its own. The absent Wieldable is
// one immortal object with no slots.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/vetoes.h"
#include "has/wieldable.h"

namespace attr {

class Thing;

class Wieldable final : public Kind<has::Wieldable, has::Vetoes> {
 public:
  using Names = std::vector<std::string>;

  // The absent Wieldable (Found is false, no slots); also the registry's prototype.
  static Wieldable& Absent();
  // Shares `slots`; null counts as none.
  explicit Wieldable(std::shared_ptr<const Names> slots);

  // has::Wieldable
  bool IsWieldable() const override { return true; }
  const Names& Slots() const override { return *slots_; }

  // has::Vetoes
  using has::Vetoes::Check;
  // Refuses JUNK while the actor's body uses the item (see JunkVeto).
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override;

  // has::Attribute
  // The copy shares the same slot list.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // "wieldable": each slot name with its count.
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Wieldable"; }

  // attr::Attribute: also Slotable, which Kind does not list, as has::Wieldable derives it.
  void* As(has::Capability c) noexcept override;

 private:
  struct AbsentTag {};
  explicit Wieldable(AbsentTag);

  const std::shared_ptr<const Names> slots_;  // constant after construction, never null
};

std::shared_ptr<Wieldable> NewWieldable(std::vector<std::string> slots);
// The Wieldable of `thing`, or the absent Wieldable. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wieldable& FindWieldable(const Thing& thing);

}  // namespace attr
