#pragma once
// The Start capability: marks a location where players enter the game.

#include "has/attribute.h"

namespace has {

class Inventory;

class Start : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Start;

  // The inventory of a start location chosen at random among all that exist; the Start it
  // is asked of plays no part. Null only when there is no start location at all.
  virtual Inventory* Pick() const = 0;
};

}  // namespace has
