#pragma once
// Sending Things home (JUNK, QUIT, and HIT for the QUIT of a killing blow): taking the locks
// of the places Things go home to (their origins), and sending a Thing home, out of play until
// its reset brings it back, or freeing it.

#include "attr/thing.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

// Asks for the lock of the origin of `t` and, depth first, of the origins of everything `t`
// holds, in and out of play. Answers whether it asked for any lock not yet held: then the
// handler returns at once and the command runs again with them.
bool lockOrigins(state& s, const attr::Thing& t);

// Disposes of `t` and, first, of everything it holds: each stops its timed events and is
// given up by its owner's body; a Thing with a home (its origin) that is no spawned copy goes
// there out of play and starts its reset (or, without one, is put back by a "$RESET" after the
// queue's shortest delay); any other is taken out and freed. The caller holds the locks of
// where `t` is and of every origin (lockOrigins).
void dispose(const attr::ThingPtr& t);

}  // namespace cmd::handlers
