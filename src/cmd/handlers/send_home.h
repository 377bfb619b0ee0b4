#pragma once
// What JUNK, QUIT and the clean-up share: taking the locks of the places Things go home to,
// and sending a Thing home (out of play, until its reset brings it back) or freeing it; and
// what GET and TAKE share, the taking itself.

#include <vector>

#include "attr/thing.h"
#include "cmd/matcher.h"
#include "has/inventory.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

// Asks for the lock of the origin of `t` and, depth first, of the origins of everything `t`
// holds, in and out of play. Answers whether it asked for any lock not yet held: then the
// handler returns at once and the command runs again with them.
bool lockOrigins(state& s, const attr::Thing& t);

// Asks for the locks of the origins of the spawning templates among `results`: a spawn puts a
// template out of play at its origin, so all of them are locked before anything is taken, and
// the round that takes the first item is never run again. Answers whether it asked for any.
bool lockSpawnOrigins(state& s, const std::vector<Result>& results);

// Takes `item` into `into` for the actor (GET, TAKE): its clean-up and action stop, and a
// spawning template gives a new copy while it stays at its origin (see lockSpawnOrigins).
// Answers the Thing taken. The caller holds the locks of where `item` is and of `into`.
attr::ThingPtr takeInto(const attr::ThingPtr& item, has::Inventory& into);

// Disposes of `t` and, first, of everything it holds: each stops its timed events and is
// given up by its owner's body; a Thing with a home (its origin) that is no spawned copy goes
// there out of play and starts its reset (or, without one, is put back by a "$RESET" after the
// queue's shortest delay); any other is taken out and freed. The caller holds the locks of
// where `t` is and of every origin (lockOrigins).
void dispose(const attr::ThingPtr& t);

}  // namespace cmd::handlers
