#pragma once
// The OnAction capability: the command lines a Thing with an Action performs.

#include <string>

#include "has/attribute.h"

namespace has {

class OnAction : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::OnAction;

  // One of the lines, each equally likely; empty when there are none or the attribute is
  // absent.
  virtual std::string ActionText() const = 0;
};

}  // namespace has
