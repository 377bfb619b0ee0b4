#pragma once
// What the OnReset and OnCleanup capabilities share: the text observers are told when the
// Thing comes back into play, or is cleaned away.

#include <string>

#include "has/attribute.h"

namespace has {

class ObserverText : public virtual Attribute {
 public:
  // The text, trimmed; empty for the absent attribute (and for a silent notice).
  virtual std::string Text() const = 0;
};

}  // namespace has
