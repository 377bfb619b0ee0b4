/*
 * Takes the player out of the world in steps whose order matters: locks first, then timers and
 * unique items, then SAVE, and last the farewell and the removal from the location and the list of
 * players. Nothing is changed until lockOrigins lets the command go on.
 */
#include "cmd/handlers/quit.h"

#include <string>

#include "attr/body.h"
#include "attr/health.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "cmd/handlers/send_home.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "stats/players.h"

namespace cmd::handlers {
namespace {

// What the player keeps out of play stops counting down until the player is back.
void suspendResets(const has::Inventory& inventory, std::size_t depth) {
  // Things in play are only searched for what they keep out of play; their own timers are left
  // alone.
  if (!inventory.Found() || depth > attr::maxNesting) return;
  for (const attr::ThingPtr& t : inventory.Contents()) {
    suspendResets(attr::FindInventory(*t), depth + 1);
  }
  for (const attr::ThingPtr& t : inventory.Disabled()) {
    suspendResets(attr::FindInventory(*t), depth + 1);
    attr::FindReset(*t).Suspend();
  }
}

// Collectable Things stay with the player; the unique items among what it carries, however
// deep, go home, the ones its body uses given up first.
void disposeUnique(state& s, const has::Inventory& inventory, std::size_t depth) {
  if (!inventory.Found() || depth > attr::maxNesting) return;
  message::Buffer* out = s.msg.Actor.get();
  has::Body& body = attr::FindBody(*s.actor);
  for (const attr::ThingPtr& t : inventory.Contents()) {
    // A collectable bag stays with the player, but a unique gem inside it must go, so the walk
    // continues into the bag.
    if (t->Collectable()) {
      disposeUnique(s, attr::FindInventory(*t), depth + 1);
      continue;
    }
    const std::string name = attr::FindName(*t).TheName("something");
    if (body.Using(*t)) {
      message::SendInfo(out, "You stop ", body.Usage(*t), " ", name, ".");
      body.Remove(*t);
    }
    message::SendInfo(out, "You junk ", name, ".");
    dispose(t);
  }
}

}  // namespace

void quit::process(state& s) {
  if (lockOrigins(s, *s.actor)) return;

  const has::Inventory& carried = attr::FindInventory(*s.actor);
  suspendResets(carried, 0);
  disposeUnique(s, carried, 0);

  const std::size_t locksBefore = s.locks.size();
  // Runs after disposeUnique, so the saved records no longer hold the unique items given up. A
  // longer lock list means that SAVE asked for a lock, and the player must not leave yet.
  s.script(true, false, false, "SAVE");
  if (s.locks.size() != locksBefore) return;

  // SAVE has built its records by now, so this change does not reach the file.
  attr::FindPlayer(*s.actor).SetPromptStyle(has::promptNone);
  attr::FindHealth(*s.actor).AutoUpdate(false);

  if (s.where != nullptr) {
    const std::string name = attr::FindName(*s.actor).NameText("someone");
    const std::string_view fade =
        " gives a strangled cry of 'Bye Bye', slowly fades away and is gone.";
    message::SendInfo(s.msg.Participant.get(), name, fade);
    message::SendInfo(s.msg.Observer, name, fade);
    s.where->Disable(s.actor);
    s.where->Remove(s.actor);
  }
  message::SendGood(s.msg.Actor.get(), "You leave this world behind.");
  stats::Remove(s.actor);
  s.ok = true;
}

}  // namespace cmd::handlers
