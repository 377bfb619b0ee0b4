#pragma once
// The Slotable capability: an item that takes body slots when it is held, worn or wielded.
// The holdable, wearable and wieldable kinds offer it; it is how a Body learns which slots
// to occupy for them.

#include <string>
#include <vector>

#include "has/attribute.h"

namespace has {

class Slotable : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Slotable;

  // The slot names the item takes, one entry per slot: a two-handed sword lists "HAND"
  // twice. Empty on an absent attribute. Parent() is the item itself. The list lives as
  // long as the attribute and never changes.
  virtual const std::vector<std::string>& Slots() const = 0;
};

}  // namespace has
