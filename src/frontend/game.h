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

  void enter();
  void process();

 private:
  frontend& fe_;
};

// Enters the game.
void NewGame(frontend& fe);

// The resets of what `inventory` holds out of play, depth first, continue where they were
// suspended when the player left, from this inventory as their origin.
void resumeResets(has::Inventory& inventory);

}  // namespace frontend
