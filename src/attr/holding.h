#pragma once
// Holding: the items of its own inventory that the owner (a creature, a player) holds once it
// is loaded, and again whenever it comes back by a reset. When a player is saved, the field
// is written from what the body uses now; the references read are used only by the hooks.
//
// Thread-safety: the references are constant after construction and shared between copies.
// The hooks and Marshal read the owner's body and inventory, which the caller's locks guard.
// The absent Holding is one immortal object with no references.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/holding.h"

namespace attr {

class Thing;

class Holding final : public Kind<has::Holding> {
 public:
  using Refs = std::vector<std::string>;

  // The absent Holding (Found is false, no references); also the registry's prototype.
  static Holding& Absent();
  // Shares `refs`, which must be sorted and distinct; null counts as none.
  explicit Holding(std::shared_ptr<const Refs> refs);

  // has::Holding
  const Refs& Held() const override { return *refs_; }

  // has::Attribute
  // The copy shares the same references.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // "holding": the UIDs of what the owner's body is holding now (none without a body).
  has::MarshaledField Marshal() const override;
  // A keyword list of references, so each is named once.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Holding"; }

  // attr::Attribute
  // Has the owner's body hold each referenced item of its inventory; what cannot be found,
  // is no holdable item, or finds no body is logged and skipped.
  void LoadHook() override;
  // The same, silently.
  void ResetHook() override;

 private:
  struct AbsentTag {};
  explicit Holding(AbsentTag);

  const std::shared_ptr<const Refs> refs_;  // constant after construction, never null
};

// Sorts `refs` and drops repeats.
std::shared_ptr<Holding> NewHolding(std::vector<std::string> refs);
// The Holding of `thing`, or the absent Holding. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Holding& FindHolding(const Thing& thing);

}  // namespace attr
