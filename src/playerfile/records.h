#pragma once
// The records of a player file, and the player's Thing built back from them.
//
// A player file is a record jar: the account record, the player, then what the player carries
// (collectable Things only, depth first), every inventory field cut down to the references the
// file holds. Reading it back makes each carried Thing a new unique copy and adds what files
// from older servers lack.

#include <cstddef>

#include "attr/thing.h"
#include "recordjar/recordjar.h"

namespace playerfile {

// The records of `player`'s file, after running its save hooks. The caller holds the locks
// that cover the player (or the player is in no inventory yet). Empty when `player` has no
// Player attribute.
recordjar::Jar RecordsOf(attr::Thing& player);

// The player's Thing from the records of a player file from `first` on (the player first, then
// what it carries), each carried Thing a new unique copy, with the defaults older files lack
// added: the PLAYER alias, health, a body and an inventory. References that name no record,
// and any that would put a Thing in two places, inside itself or deeper than a file may nest,
// are skipped and logged. Null when there is no record.
attr::ThingPtr AssemblePlayer(const recordjar::Jar& records, std::size_t first = 0);

}  // namespace playerfile
