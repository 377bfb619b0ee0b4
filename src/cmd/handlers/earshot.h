#pragma once
// Who is within earshot of a speaker (SAY, SHOUT, SNEEZE, TELL): the rings of locations around
// it (ring 0 its own location, ring n what one exit leads to from ring n-1 that no earlier ring
// holds), taking their locks before a word is said, and the observers of one ring.
//
// A neighbour hears only when the command holds its lock and it is not crowded (its observer
// buffer is then silent from the start).

#include <vector>

#include "has/inventory.h"
#include "message/buffers.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

using Ring = std::vector<has::Inventory*>;

// The rings within `moves` moves of the actor's location; none when it is in no location.
std::vector<Ring> RingsAround(const state& s, int moves);
// Asks for the lock of every location of `ring` not held yet: true when it asked for one, and
// the handler then returns at once.
bool LockRing(state& s, const Ring& ring);
// The same for all the rings at once, so that a single round more holds them all.
bool LockRings(state& s, const std::vector<Ring>& rings);
// The observer buffers of the locations of `ring`.
message::buffers Hearing(const state& s, const Ring& ring);

}  // namespace cmd::handlers
