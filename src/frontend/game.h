#pragma once
// The game: entering it puts the player at a start location picked at random, switches its
// health regeneration and the resets it carries back on and lists it as playing; from then on
// every line is a command. When the player has left the world (QUIT, death), the menu follows.

#include <memory>

namespace has {
class Inventory;
}  // namespace has

namespace frontend {

class frontend;

class game : public std::enable_shared_from_this<game> {
 public:
  explicit game(frontend& fe) : fe_(fe) {}

  // At `at` (a start drawn at random when null); `restarted`: the world was reloaded around
  // a player who was already here, who is told so and looks, and nobody sees them arrive.
  void enter(has::Inventory* at, bool restarted);
  void process();

 private:
  frontend& fe_;
};

// Enters the game.
void NewGame(frontend& fe);
// Puts a player back in the game after a restart, at `at` (or a start, when null).
void ResumeGame(frontend& fe, has::Inventory* at);

// The resets of what `inventory` holds out of play, depth first, continue where they were
// suspended when the player left, from this inventory as their origin.
void resumeResets(has::Inventory& inventory);

}  // namespace frontend
