#pragma once
// Narrative: marks a Thing as fixed scenery, which inventories keep out of their listings
// and which cannot be picked up or junked. It holds nothing.
//
// Thread-safety: no state of its own; safe from any thread. The absent Narrative is one
// immortal object.

#include <memory>
#include <string_view>

#include "attr/attribute.h"
#include "has/narrative.h"

namespace attr {

class Thing;

class Narrative final : public Kind<has::Narrative> {
 public:
  // The absent Narrative (Found is false); also the registry's prototype.
  static Narrative& Absent();
  Narrative();

  // has::Narrative
  void ImplementsNarrative() const override {}

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  // The value is ignored: any field makes a Narrative.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Narrative"; }

 private:
  struct AbsentTag {};
  explicit Narrative(AbsentTag);
};

std::shared_ptr<Narrative> NewNarrative();
// The first Narrative capability of `thing`, or the absent Narrative. The reference is
// valid while the caller's locks keep the attribute in the Thing's list.
has::Narrative& FindNarrative(const Thing& thing);

}  // namespace attr
