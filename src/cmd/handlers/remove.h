#pragma once
// REMOVE: the actor stops using items it holds, wears or wields, freeing their body slots.
// DROP and PUT run it (StopUsing) before letting go of an item in use. Needs no lock beyond
// the actor's location.

#include "attr/thing.h"
#include "cmd/handler.h"

namespace cmd::handlers {

class remove final : public handler {
 public:
  void process(state& s) override;
};

// Before the actor lets go of `item` (DROP, PUT), it stops using it: REMOVE runs for it, as the
// command's own messages go. True when the command may go on with the item; false when it is
// still used (REMOVE refused) or REMOVE asked for another lock, which `lockAsked` tells: the
// handler then returns at once.
bool StopUsing(state& s, const attr::Thing& item, bool& lockAsked);

}  // namespace cmd::handlers
