#pragma once
// Taking an item into the actor's inventory (GET, TAKE): a spawning template hands out a copy
// and waits out of play at its origin for its reset.

#include <vector>

#include "attr/thing.h"
#include "cmd/matcher.h"
#include "has/inventory.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

// Asks for the locks of the origins of the spawning templates among `results`: a spawn puts a
// template out of play at its origin, so all of them are locked before anything is taken, and
// the round that takes the first item is never run again. Answers whether it asked for any.
bool LockSpawnOrigins(state& s, const std::vector<Result>& results);

// Takes `item` into `into` for the actor (GET, TAKE): its clean-up and action stop, and a
// spawning template gives a new copy while it stays at its origin (see LockSpawnOrigins).
// Answers the Thing taken. The caller holds the locks of where `item` is and of `into`.
attr::ThingPtr TakeInto(const attr::ThingPtr& item, has::Inventory& into);

}  // namespace cmd::handlers
