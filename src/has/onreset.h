#pragma once
// The OnReset capability: what observers are told when a Thing comes back into play.

#include <string>

#include "has/attribute.h"
#include "has/observer_text.h"

namespace has {

class OnReset : public virtual ObserverText {
 public:
  static constexpr Capability capability = Capability::OnReset;

  std::string ResetText() const { return Text(); }
};

}  // namespace has
