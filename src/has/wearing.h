#pragma once
// The Wearing capability: the items of its own inventory that the owner wears when it is
// loaded or reset. When a player is saved, what the body uses is written instead.

#include <string>
#include <vector>

#include "has/attribute.h"
#include "has/usage.h"

namespace has {

class Wearing : public virtual Usage {
 public:
  static constexpr Capability capability = Capability::Wearing;

  const std::vector<std::string>& Worn() const { return Refs(); }
};

}  // namespace has
