#pragma once
// The main menu: 1 enters the game, 0 leaves the server.

#include <memory>

namespace frontend {

class frontend;

class menu : public std::enable_shared_from_this<menu> {
 public:
  explicit menu(frontend& fe) : fe_(fe) {}

  void menuDisplay();
  void menuProcess();

 private:
  frontend& fe_;
};

// Shows the menu.
void NewMenu(frontend& fe);

}  // namespace frontend
