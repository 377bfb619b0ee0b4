/*
 * Brings one Thing back from the disabled list of the actor's inventory. The handler takes that
 * inventory's lock, puts the return off while the Thing waits for its own contents, and then
 * chooses between a silent return and one that players are told of. Both end in comeBack, but the
 * second first needs the lock of the surrounding location. The lock requests come before the Thing
 * is changed.
 */
#include "cmd/handlers/reset.h"

#include <algorithm>
#include <string>
#include <vector>

#include "attr/action.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/onreset.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "cmd/state.h"
#include "has/exits.h"
#include "message/buffer.h"

namespace cmd::handlers {
namespace {

// A Thing that is in no inventory counts as in play.
bool outOfPlay(const attr::Thing& t) {
  const has::Inventory* in = attr::FindLocate(t).Where();
  if (in == nullptr) return false;
  const std::vector<attr::ThingPtr> away = in->Disabled();
  return std::any_of(away.begin(), away.end(),
                     [&t](const attr::ThingPtr& a) { return a.get() == &t; });
}

// The inventory of the location `actor` is in, however deeply, or of the location it is.
has::Inventory* locationOf(const attr::Thing& actor) {
  const attr::Thing* at = &actor;
  // For a chest in a room the first step finds no exits and moves up to the room, whose inventory
  // is returned. The bound ends the walk on a chain that is too long, with null.
  for (std::size_t depth = 0; depth <= attr::maxNesting; ++depth) {
    if (at->HasAttr<has::Exits>()) return &attr::FindInventory(*at);
    const has::Inventory* in = attr::FindLocate(*at).Where();
    if (in == nullptr || in->Parent() == nullptr) return nullptr;
    at = in->Parent();
  }
  return nullptr;
}

// Tells the players of an inventory that is no location, which no observer buffer reaches.
void tellInside(const state& s, const has::Inventory& inventory, const std::string& text) {
  std::vector<has::Player*> players;
  for (const attr::ThingPtr& t : inventory.Players()) {
    if (t == s.actor || t == s.participant) continue;
    if (has::Player& player = attr::FindPlayer(*t); player.Found()) players.push_back(&player);
  }
  message::BufferPtr buffer = message::AcquireBuffer();
  buffer->SendInfo(text);
  buffer->DeliverTo(players);
  message::ReleaseBuffer(std::move(buffer));
}

void comeBack(const attr::ThingPtr& thing, has::Inventory& into) {
  // The timer is stopped before the Thing is enabled, so no pending return is left for a Thing
  // already in play.
  attr::FindReset(*thing).Abort();
  thing->ResetHooks();
  into.Enable(thing);
}

}  // namespace

void reset::process(state& s) {
  if (s.actor->Freed() || s.words.empty()) return;
  has::Inventory& inventory = attr::FindInventory(*s.actor);
  if (!inventory.Found()) return;
  if (!s.CanLock(&inventory)) return s.AddLock(&inventory);

  // Not there: it came back already, or was moved on; a late event has nothing to do.
  const attr::ThingPtr thing = inventory.SearchDisabled(s.words.front());
  if (thing == nullptr) return;
  has::Reset& timer = attr::FindReset(*thing);
  // A Thing that waits for its contents starts its timer again while some of them are still out of
  // play.
  if (timer.Found() && !timer.IsSpawned() && timer.Wait() &&
      !attr::FindInventory(*thing).Disabled().empty()) {
    timer.Schedule();
    return;
  }

  const has::OnReset& onReset = attr::FindOnReset(*thing);
  // Silent in three cases: the actor is itself out of play, the actor is no location and the Thing
  // has no reset text of its own, or that text is present but empty. A plain ball returning to a
  // chest is therefore silent, while in a room it is noticed.
  if (outOfPlay(*s.actor) || (!s.actor->HasAttr<has::Exits>() && !onReset.Found()) ||
      (onReset.Found() && onReset.ResetText().empty())) {
    comeBack(thing, inventory);
    s.ok = true;
    return;
  }

  has::Inventory* location = locationOf(*s.actor);
  if (!s.CanLock(location)) return s.AddLock(location);
  const std::string noticed =
      "You notice " + attr::FindName(*thing).NameText("something") + " that you didn't see before.";
  if (location != nullptr && location->Occupied() && !location->Crowded()) {
    message::SendInfo(s.msg.Observers.Find(location),
                      onReset.Found() ? onReset.ResetText() : noticed);
  }
  // Players inside a container get the general text even when the Thing has its own, which goes to
  // the location.
  if (&inventory != location && inventory.Occupied() && !inventory.Crowded()) {
    tellInside(s, inventory, noticed);
  }
  comeBack(thing, inventory);
  attr::FindAction(*thing).Schedule();
  s.ok = true;
}

}  // namespace cmd::handlers
