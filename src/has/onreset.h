#pragma once
// The OnReset capability: what observers are told when a Thing comes back into play.

#include <string>

#include "has/attribute.h"

namespace has {

class OnReset : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::OnReset;

  // The text, trimmed; empty for the absent attribute (and for a silent return).
  virtual std::string ResetText() const = 0;
};

}  // namespace has
