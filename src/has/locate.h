#pragma once
// The Locate capability: which inventory a Thing is in, and for a Thing that resets, which
// one it returns to.
//
// Thread-safety: both are guarded by the attribute's own lock, so they may be read without
// the inventory locks (to find which locks a command needs). The inventories pointed at are
// not owned.

#include "has/attribute.h"

namespace has {

class Inventory;

class Locate : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Locate;

  // The inventory the Thing is in, or nullptr.
  virtual Inventory* Where() const = 0;
  // The inventory the Thing returns to when it resets, or nullptr.
  virtual Inventory* Origin() const = 0;
  // Records the inventory the Thing is now in; nullptr for none.
  virtual void SetWhere(Inventory* where) = 0;
  // Remembers `origin` as the inventory the Thing returns to when it resets.
  virtual void SetOrigin(Inventory* origin) = 0;
};

}  // namespace has
