#pragma once
// A connection's dialogue across a restart: where it stands (for the old process to hand
// over), its player saved before that, and a front end that carries on there in the new
// process: a player in the game is read back from their file and put where they stood, one in
// the menu gets the menu, and anyone logging in or making an account starts again.
//
// Thread-safety: as the front end's, on its connection's task.

#include <memory>
#include <string>

#include "frontend/frontend.h"
#include "has/inventory.h"
#include "playerfile/file.h"

namespace frontend {

struct Position {
  enum class Place { login, menu, game };
  Place place = Place::login;
  std::string account;   // the file identifier, in the menu and the game
  std::string location;  // the reference of the location, in the game
  std::string zone;      // and of its zone, filled in by the caller, which knows the world
  // The location itself, while the player stays frozen in it (the old process only).
  const attr::Thing* standsIn = nullptr;
};

// Where `fe` stands now.
Position PositionOf(const frontend& fe);

// Saves `player` of `account`, in the game, as SAVE does (the player sees SAVE's answer);
// whether it was saved. With `batch`, the file waits there for the batch's Commit. Any thread:
// it is a command like any other.
bool SaveForRestart(const attr::ThingPtr& player, const std::string& account,
                    playerfile::Batch* batch = nullptr);

// A front end carrying on at `at`, writing to `output`; what it says first is delivered. A
// player in the game enters at `here`, the location of `at` in the new world (a start when null).
// A player whose file cannot be read, or whose account is in use, starts again as at login.
std::unique_ptr<frontend> Resume(logging::Conn log, std::shared_ptr<has::Writer> output,
                                 const Position& at, has::Inventory* here);

}  // namespace frontend
