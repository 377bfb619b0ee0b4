#pragma once
// The Barrier capability: an exit blocked for some Things and open to others. A barrier is
// also a veto checker (has/vetoes.h): its Check is what stops the ones it names.

#include <string>
#include <vector>

#include "has/attribute.h"

namespace has {

class Barrier : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Barrier;

  // The upper-case alias words that may pass, and those that may not, in no particular
  // order; empty on the absent Barrier.
  virtual std::vector<std::string> Allowed() const = 0;
  virtual std::vector<std::string> Denied() const = 0;
};

}  // namespace has
