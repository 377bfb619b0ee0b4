#pragma once
// SAVE, and the writing of a player file that it shares with account creation.
//
// A player file is a record jar: the account record, the player, then what the player carries
// (collectable Things only, depth first), every inventory field cut down to the references the
// file holds. SAVE builds the records while the command holds the player's locks and writes them
// to disk once the locks are let go (state::AfterLocks), so that a slow disk never holds the
// world still. Writing goes through a temporary file, which is flushed to stable storage before
// it replaces the old file, and the directory is flushed after: a failure at any step leaves the
// old file as it was, and a crash right after "You have been saved." loses nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "attr/thing.h"
#include "cmd/handler.h"
#include "recordjar/recordjar.h"

namespace cmd {

class save final : public handler {
 public:
  void process(state& s) override;
};

inline constexpr std::string_view savedText = "You have been saved.";
inline constexpr std::string_view saveFailedText =
    "Oops! There was an error saving. Please notify admin.";

// The records of `player`'s file, after running its save hooks. The caller holds the locks
// that cover the player (or the player is in no inventory yet). Empty when `player` has no
// Player attribute.
recordjar::Jar PlayerJar(attr::Thing& player);

// The path of the player file of `account` (a file identifier), or of its temporary file
// with the suffix ".tmp".
std::string PlayerFilePath(std::string_view account, std::string_view suffix = ".kvz");

// The order in which players' records are taken: stamp a jar as PlayerJar builds it, under
// the locks that cover the player.
std::uint64_t TakeSaveStamp();

// Writes `jar` (from PlayerJar, stamped `stamp`) as the player file its account record names,
// and answers whether the file now holds it or records taken later. Writes of one file never
// overlap, and one whose records were taken before those already written leaves the file as
// it is: two saves of one player (its own SAVE, and the QUIT of a blow that kills it) run side
// by side once their commands let go of the locks. Failures are logged (a failure to flush
// the directory after the file was replaced counts as one); the message for the player is the
// caller's. Touches no world state, so it runs without any inventory lock.
bool WritePlayerFile(const recordjar::Jar& jar, std::uint64_t stamp = TakeSaveStamp());

}  // namespace cmd
