#pragma once
// The Wieldable capability: an item that can be wielded, and the body slots that takes. It can also
// veto: an item in use cannot be junked.

#include "has/attribute.h"
#include "has/slotable.h"

namespace has {

class Wieldable : public virtual Slotable {
 public:
  static constexpr Capability capability = Capability::Wieldable;
};

}  // namespace has
