/*
 * Prompts for a choice and leaves nextFunc on its own step, so blank or invalid lines simply wait
 * for another.
 */
#include "frontend/menu.h"

#include "frontend/frontend.h"
#include "frontend/game.h"
#include "message/buffer.h"

namespace frontend {

void NewMenu(frontend& fe) {
  auto step = std::make_shared<menu>(fe);
  step->menuDisplay();
}

void menu::menuDisplay() {
  message::Send(fe_.Buf(),
                "\n  Main Menu\n  ---------\n\n  1. Enter game\n  0. Quit\n\nSelect an option:");
  // The captured pointer keeps this step alive after NewMenu returns.
  fe_.nextFunc = [self = shared_from_this()] { self->menuProcess(); };
}

void menu::menuProcess() {
  const std::string& input = fe_.Input();
  if (input.empty()) return;
  if (input == "0") {
    fe_.Close();
    return;
  }
  if (input == "1") {
    // If no start location exists, nextFunc stays unchanged and the menu reads the next line.
    NewGame(fe_);
    return;
  }
  message::Send(fe_.Buf(), "\033[31m", "Invalid option selected.", "\033[0m");
}

}  // namespace frontend
