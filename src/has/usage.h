#pragma once
// What the Holding, Wearing and Wielding capabilities share: the references of the items of
// its own inventory that the owner puts to that use when it is loaded or reset.

#include <string>
#include <vector>

#include "has/attribute.h"

namespace has {

class Usage : public virtual Attribute {
 public:
  // The references of those items, sorted and distinct: zone references in a zone file,
  // UIDs in a player file. Empty on the absent attribute. The list never changes.
  virtual const std::vector<std::string>& Refs() const = 0;
};

}  // namespace has
