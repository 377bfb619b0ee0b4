#pragma once
// The Holding capability: the items of its own inventory that the owner holds when it is
// loaded or reset. When a player is saved, what the body uses is written instead.

#include <string>
#include <vector>

#include "has/attribute.h"

namespace has {

class Holding : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Holding;

  // The references of those items, sorted and distinct: zone references in a zone file,
  // UIDs in a player file. Empty on the absent attribute. The list never changes.
  virtual const std::vector<std::string>& Held() const = 0;
};

}  // namespace has
