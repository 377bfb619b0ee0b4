#pragma once
// The Locate capability: which inventory a Thing is in, and for a Thing that resets, which
// one it returns to.
//
// Thread-safety: both are guarded by the attribute's own lock, so they may be read without
// the inventory locks (to find which locks a command needs). The inventories pointed at are
// not owned; WhereRef is the form to use with no lock held.

#include <memory>

#include "has/attribute.h"

namespace has {

class Inventory;

class Locate : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Locate;

  // The inventory the Thing is in, or nullptr. The pointer is valid while the caller's
  // locks keep the Thing there.
  virtual Inventory* Where() const = 0;
  // The same as a reference that keeps the inventory alive, or null when the Thing is in none
  // or the inventory has gone meanwhile: safe with no lock held.
  virtual std::shared_ptr<Inventory> WhereRef() const = 0;
  // The inventory the Thing returns to when it resets, or nullptr.
  virtual Inventory* Origin() const = 0;
  // Records the inventory the Thing is now in; nullptr for none.
  virtual void SetWhere(Inventory* where) = 0;
  // Remembers `origin` as the inventory the Thing returns to when it resets.
  virtual void SetOrigin(Inventory* origin) = 0;
};

}  // namespace has
