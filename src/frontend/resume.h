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

namespace frontend {

struct Position {
  enum class Place { login, menu, game };
  Place place = Place::login;
  std::string account;   // the file identifier, in the menu and the game
  std::string location;  // the reference of the location, in the game
};

// Where `fe` stands now.
Position PositionOf(const frontend& fe);

// Saves `player` of `account`, in the game, as SAVE does (the player sees SAVE's answer);
// whether it was saved. Any thread: it is a command like any other.
bool SaveForRestart(const attr::ThingPtr& player, const std::string& account);

// A front end carrying on at `at`, writing to `output`; what it says first is delivered.
// A player whose file cannot be read, or whose account is in use, starts again as at login.
std::unique_ptr<frontend> Resume(logging::Conn log, std::shared_ptr<has::Writer> output,
                                 const Position& at);

}  // namespace frontend
