#pragma once
// The Holding capability: the items of its own inventory that the owner holds when it is
// loaded or reset. When a player is saved, what the body uses is written instead.

#include <string>
#include <vector>

#include "has/attribute.h"
#include "has/usage.h"

namespace has {

class Holding : public virtual Usage {
 public:
  static constexpr Capability capability = Capability::Holding;

  const std::vector<std::string>& Held() const { return Refs(); }
};

}  // namespace has
