#pragma once
// The OnCleanup capability: what observers are told when a Thing is cleaned up.

#include <string>

#include "has/attribute.h"

namespace has {

class OnCleanup : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::OnCleanup;

  // The text, trimmed; empty for the absent attribute (and for a silent clean-up).
  virtual std::string CleanupText() const = 0;
};

}  // namespace has
