#pragma once
// The Player capability: the Thing is a player in the game.

#include "has/attribute.h"

namespace has {

class Player : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Player;
};

}  // namespace has
