#pragma once
// The Description capability: the long text shown when a Thing is looked at. Offered by
// Description itself, and by Writing and Door.

#include <string>

#include "has/attribute.h"

namespace has {

class Description : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Description;

  // The text. Only asked of attributes a lookup found.
  virtual std::string DescriptionText() const = 0;
};

}  // namespace has
