#pragma once
// The Writing capability: text that can be read on a Thing.

#include <string>

#include "has/attribute.h"

namespace has {

class Writing : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Writing;

  // The text written; empty on the absent Writing.
  virtual std::string WritingText() const = 0;
};

}  // namespace has
