#pragma once
// Wielding: the items of its own inventory that the owner (a creature, a player) wields once it
// is loaded, and again whenever it comes back by a reset. When a player is saved, the field
// is written from what the body uses now; the references read are used only by the hooks.
//
// Thread-safety: the references are constant after construction and shared between copies.
// The hooks and Marshal read the owner's body and inventory, which the caller's locks guard.
// The absent Wielding is one immortal object with no references.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/wielding.h"

namespace attr {

class Thing;

class Wielding final : public Kind<has::Wielding> {
 public:
  using Refs = std::vector<std::string>;

  // The absent Wielding (Found is false, no references); also the registry's prototype.
  static Wielding& Absent();
  // Shares `refs`, which must be sorted and distinct; null counts as none.
  explicit Wielding(std::shared_ptr<const Refs> refs);

  // has::Wielding
  const Refs& Wielded() const override { return *refs_; }

  // has::Attribute
  // The copy shares the same references.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // "wielding": the UIDs of what the owner's body is wielding now (none without a body).
  has::MarshaledField Marshal() const override;
  // A keyword list of references, so each is named once.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Wielding"; }

  // attr::Attribute
  // Has the owner's body wield each referenced item of its inventory; what cannot be found,
  // is no wieldable item, or finds no body is logged and skipped.
  void LoadHook() override;
  // The same, silently.
  void ResetHook() override;

 private:
  struct AbsentTag {};
  explicit Wielding(AbsentTag);

  const std::shared_ptr<const Refs> refs_;  // constant after construction, never null
};

// Sorts `refs` and drops repeats.
std::shared_ptr<Wielding> NewWielding(std::vector<std::string> refs);
// The Wielding of `thing`, or the absent Wielding. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wielding& FindWielding(const Thing& thing);

}  // namespace attr
