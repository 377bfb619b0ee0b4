#pragma once
// Holdable: an item that can be held, and the body slots holding it takes ("HAND" once for
// most things). Any plain object can be held in one hand without one: see FindHoldable.
// While the item is in use, it refuses to be junked.
//
// Thread-safety: the slot list is constant after construction and shared between copies, so
// every operation is safe from any thread without a lock of its own. The absent Holdable is
// one immortal object with no slots.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/holdable.h"
#include "has/vetoes.h"

namespace attr {

class Thing;

class Holdable final : public Kind<has::Holdable, has::Vetoes> {
 public:
  using Names = std::vector<std::string>;

  // The absent Holdable (Found is false, no slots); also the registry's prototype.
  static Holdable& Absent();
  // Shares `slots`; null counts as none.
  explicit Holdable(std::shared_ptr<const Names> slots);

  // has::Holdable
  bool IsHoldable() const override { return true; }
  const Names& Slots() const override { return *slots_; }

  // has::Vetoes
  using has::Vetoes::Check;
  // Refuses JUNK while the actor's body uses the item (see JunkVeto).
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override;

  // has::Attribute
  // The copy shares the same slot list.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // "holdable": each slot name with its count.
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Holdable"; }

  // attr::Attribute: also Slotable, which Kind does not list, as has::Holdable derives it.
  void* As(has::Capability c) noexcept override;

 private:
  struct AbsentTag {};
  explicit Holdable(AbsentTag);

  const std::shared_ptr<const Names> slots_;  // constant after construction, never null
};

std::shared_ptr<Holdable> NewHoldable(std::vector<std::string> slots);
// The Holdable of `thing`. A Thing with neither a Holdable nor a Body gets a new one-hand
// Holdable whose parent is `thing` but which is not added to it (so it vetoes nothing); a
// Thing with a Body but no Holdable gets the absent one: a creature is held only if it says
// so. The result is owned only when it is that default; otherwise it points into `thing`'s
// list (or at the absent object) and is valid while the caller's locks keep the attribute
// there. Do not store it.
std::shared_ptr<has::Holdable> FindHoldable(const Thing& thing);

}  // namespace attr
