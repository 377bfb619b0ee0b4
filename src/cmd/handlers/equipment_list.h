#pragma once
// EQUIPMENT and EQ: what the actor holds, wears and wields, one line an item naming the body
// slots it takes, the use and the item. The lines follow the slots of a new player's body
// (attr::PlayerSlots), not the actor's own body, whose slots come back from a player file in
// another order: the list reads the same before and after a save.
//
// Needs no lock beyond the actor's location, which covers the actor's body and inventory.

#include "cmd/handler.h"

namespace cmd::handlers {

class equipmentList final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
