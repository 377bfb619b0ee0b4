/*
 * Picks up what the words name: MatchAll turns them into results against everything in the
 * location, and the loop judges each result on its own. A refusal in the loop moves on to the next
 * result, so one bad word does not stop the rest. Locks are settled before the loop, since taking
 * from a spawning template touches its origin too.
 */
#include "cmd/handlers/get.h"

#include <string>
#include <vector>

#include "attr/inventory.h"
#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/handlers/taking.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "has/name.h"
#include "has/narrative.h"
#include "has/player.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void get::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to get... something?");
    return;
  }
  has::Inventory& into = attr::FindInventory(*s.actor);
  if (!into.Found()) {
    message::SendBad(out, "You can't carry anything!");
    return;
  }
  if (s.where == nullptr) return;
  const attr::Thing* location = s.where->Parent();
  const std::vector<Result> results =
      MatchAll({.actor = s.actor.get(), .everyItem = true}, s.words, s.where->Everything());
  // Stays ahead of the loop: when this returns true the command ends with no item moved and
  // nothing said.
  if (LockSpawnOrigins(s, results)) return;
  // GET ALL where the actor stands alone: no bootlaces joke, which would read as if ALL had
  // meant the actor.
  if (NamesEveryItem(s.words) &&
      (results.empty() || (results.size() == 1 && results.front().Thing == s.actor))) {
    message::SendBad(out, "There is nothing here to get.");
    s.ok = true;
    return;
  }

  const std::string actor = attr::FindName(*s.actor).TheName("Someone");
  for (const Result& r : results) {
    // Results that carry a complaint about the words are answered first, before the Thing is
    // looked into below.
    if (!r.Unknown.empty()) {
      message::SendBad(out, "You see no '", r.Unknown, "' to get.");
      continue;
    }
    if (!r.NotEnough.empty()) {
      message::SendBad(out, "You don't see that many '", r.NotEnough, "' to get.");
      continue;
    }
    if (r.Thing == s.actor) {
      message::SendInfo(out, "Trying to pick youreself up by your bootlaces?");
      continue;
    }
    if (Vetoed(s, {r.Thing.get(), location, s.actor.get()})) continue;
    const has::Name& name = attr::FindName(*r);
    if (r->HasAttr<has::Player>()) {
      message::SendBad(out, text::TitleFirst(name.TheName("someone")),
                       " does not want to be picked up!");
      continue;
    }
    if (r->HasAttr<has::Narrative>()) {
      message::SendBad(out, "For some reason you cannot get ", name.TheName("something"), ".");
      continue;
    }
    // TakeInto may hand back another Thing than the one matched, as when a template spawns a copy,
    // so both messages name `taken`.
    const attr::ThingPtr taken = TakeInto(r.Thing, into);
    message::SendGood(out, "You get ", attr::FindName(*taken).TheName("something"), ".");
    message::SendInfo(s.msg.Observer, "You see ", actor, " get ",
                      attr::FindName(*taken).NameText("something"), ".");
  }
  // Reached even when every result was refused: ok means the words were dealt with, not that
  // something was taken.
  s.ok = true;
}

}  // namespace cmd::handlers
