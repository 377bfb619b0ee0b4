/*
 * Moves a player between the menu and the world. Entering gives up the front end's buffer, then
 * adds, enables and lists the player while the locks of the start and of the player's own
 * inventory are held. From then on process hands each line to the command engine, and a player who
 * no longer stands anywhere gets a new buffer and the menu. The shared pointer captured in
 * nextFunc keeps the step object alive.
 */
#include "frontend/game.h"

#include <nlohmann/json.hpp>

#include "attr/gender.h"
#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "attr/start.h"
#include "cmd/cmd.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "message/buffer.h"
#include "stats/players.h"

namespace frontend {
namespace {

// A Thing without an inventory ends the recursion, as does a depth beyond maxNesting. Things in
// play are only searched; one out of play has its contents done first, then its origin set before
// its own reset resumes.
void resumeFrom(has::Inventory& inventory, std::size_t depth) {
  if (!inventory.Found() || depth > attr::maxNesting) return;
  for (const attr::ThingPtr& t : inventory.Contents()) {
    resumeFrom(attr::FindInventory(*t), depth + 1);
  }
  for (const attr::ThingPtr& t : inventory.Disabled()) {
    resumeFrom(attr::FindInventory(*t), depth + 1);
    has::Reset& reset = attr::FindReset(*t);
    if (!reset.Found()) continue;
    attr::FindLocate(*t).SetOrigin(&inventory);
    reset.Resume();
  }
}

// Char.Name and Char.Vitals, held by the Player to follow the room the player enters in.
void sendCharacter(const attr::Thing& player) {
  has::Player& p = attr::FindPlayer(player);
  if (p.WantsData("Char.Vitals")) p.SendData("Char.Vitals", "{}");
  if (!p.WantsData("Char.Name")) return;
  const std::string gender = player.FindAttr<has::Gender>(attr::Gender::Absent()).GenderText();
  // Any gender text but Female is sent as male. The replace handler substitutes invalid UTF-8 in a
  // name, where the default would throw.
  p.SendData("Char.Name", nlohmann::json{{"name", attr::FindName(player).NameText("Someone")},
                                         {"gender", gender == "Female" ? "female" : "male"}}
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

void resumeResets(has::Inventory& inventory) {
  resumeFrom(inventory, 0);
}

void NewGame(frontend& fe) {
  auto step = std::make_shared<game>(fe);
  step->enter(nullptr, false);
}

void ResumeGame(frontend& fe, has::Inventory* at) {
  auto step = std::make_shared<game>(fe);
  step->enter(at, true);
}

void game::enter(has::Inventory* at, bool restarted) {
  const attr::ThingPtr& player = fe_.player;
  has::Inventory* picked = at != nullptr ? at : attr::Start::Absent().Pick();
  if (picked == nullptr) {
    // A world always has a start (the loader makes one): this is a broken world, and the
    // player stays in the menu rather than enter nowhere.
    fe_.Log()("No start location to enter the game at");
    message::Send(fe_.Buf(), "\033[31m", "There is nowhere to enter the game just now.\n",
                  "\033[0m");
    return;
  }
  // Released only after the refusal above, which still writes into it.
  fe_.ReleaseBuffer();
  has::Inventory& start = picked->Outermost();
  has::Inventory& own = attr::FindInventory(*player);
  {
    const attr::HeldLocks locks(start, own);
    attr::FindPlayer(*player).SetPromptStyle(has::promptShort);
    has::Health& health = attr::FindHealth(*player);
    if (health.State().current == 0) health.Adjust(1);
    health.AutoUpdate(true);
    resumeResets(own);
    start.Add(player);
    start.Enable(player);
    // From here on Close finds the player listed and runs QUIT for them.
    stats::Add(player);
    sendCharacter(*player);
  }
  if (restarted) {
    fe_.Output()->Write("\033[36mThe world shimmers and settles.\033[0m\n");
    cmd::Script(player, "LOOK");
  } else {
    cmd::Script(player, "$POOF");
  }
  fe_.nextFunc = [self = shared_from_this()] { self->process(); };
}

void game::process() {
  cmd::Parse(fe_.player, fe_.Input());
  // Still in the world: nextFunc was not replaced, so Parse puts this step back for the next line.
  if (attr::FindLocate(*fe_.player).Where() != nullptr) return;
  // Out of the world (quit, or killed): back to the menu, with the same character.
  fe_.AcquireBuffer();
  NewMenu(fe_);
}

}  // namespace frontend
