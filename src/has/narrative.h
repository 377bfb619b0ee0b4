#pragma once
// The Narrative capability: marks a Thing as fixed scenery.

#include "has/attribute.h"

namespace has {

class Narrative : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Narrative;

  // Marks the capability; does nothing.
  virtual void ImplementsNarrative() const = 0;
};

}  // namespace has
