#pragma once
// The OnCleanup capability: what observers are told when a Thing is cleaned up.

#include <string>

#include "has/attribute.h"
#include "has/observer_text.h"

namespace has {

class OnCleanup : public virtual ObserverText {
 public:
  static constexpr Capability capability = Capability::OnCleanup;

  std::string CleanupText() const { return Text(); }
};

}  // namespace has
