#pragma once
// The Wielding capability: the items of its own inventory that the owner wields when it is
// loaded or reset. When a player is saved, what the body uses is written instead.

#include <string>
#include <vector>

#include "has/attribute.h"
#include "has/usage.h"

namespace has {

class Wielding : public virtual Usage {
 public:
  static constexpr Capability capability = Capability::Wielding;

  const std::vector<std::string>& Wielded() const { return Refs(); }
};

}  // namespace has
