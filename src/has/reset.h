#pragma once
// The Reset capability: how a Thing taken out of play comes back. Only what Things
// themselves ask of it is declared here so far.

#include "has/attribute.h"

namespace has {

class Reset : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Reset;

  // True for a unique item that comes back by resetting rather than by spawning copies.
  virtual bool Unique() const = 0;
};

}  // namespace has
