#pragma once
// The Locate capability: where a Thing is, and where it came from. Only what Things
// themselves ask of it is declared here so far.

#include "has/attribute.h"

namespace has {

class Inventory;

class Locate : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Locate;

  // The inventory the Thing is in, or nullptr.
  virtual Inventory* Where() const = 0;
  // Remembers `origin` as the inventory the Thing returns to when it resets.
  virtual void SetOrigin(Inventory* origin) = 0;
};

}  // namespace has
