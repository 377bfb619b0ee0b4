#pragma once
// The Wearable capability: an item that can be worn, and the body slots that takes. It can also
// veto: an item in use cannot be junked.

#include "has/attribute.h"
#include "has/slotable.h"

namespace has {

class Wearable : public virtual Slotable {
 public:
  static constexpr Capability capability = Capability::Wearable;
};

}  // namespace has
