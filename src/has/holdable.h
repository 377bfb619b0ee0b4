#pragma once
// The Holdable capability: an item that can be held, and the body slots that takes. It can also
// veto: an item in use cannot be junked.

#include "has/attribute.h"
#include "has/slotable.h"

namespace has {

class Holdable : public virtual Slotable {
 public:
  static constexpr Capability capability = Capability::Holdable;
};

}  // namespace has
