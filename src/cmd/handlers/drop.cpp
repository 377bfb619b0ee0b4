/*
 * Moves carried items into the actor's location, one result of the match at a time. Each item
 * passes the same gates in order: it must be a carried item, be out of use, and not be vetoed;
 * only then is it moved, its timers started and both sides told. A refused item does not stop the
 * others, and the command still counts as done.
 */
#include "cmd/handlers/drop.h"

#include <string>
#include <vector>

#include "attr/action.h"
#include "attr/cleanup.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/handlers/remove.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void drop::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to drop... something?");
    return;
  }
  has::Inventory& carried = attr::FindInventory(*s.actor);
  if (carried.Empty()) {
    message::SendBad(out, "You don't have anything to drop.");
    return;
  }
  if (s.where == nullptr) return;
  const attr::Thing* location = s.where->Parent();
  const std::string actor = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
  const std::vector<Result> results =
      MatchAll({.actor = s.actor.get(), .everyItem = true}, s.words, carried.Contents());
  // DROP ALL leaves what is in use where it is, and says so when that is all there is (only ALL
  // alone can name nothing).
  if (results.empty()) {
    message::SendBad(out, "You have nothing to drop but what you are using.");
    s.ok = true;
    return;
  }
  for (const Result& r : results) {
    if (RefusedCarried(s, r, "drop")) continue;
    bool lockAsked = false;
    // Failure has two meanings: with lockAsked set the command ends here without ok, otherwise
    // only this item is skipped.
    if (!StopUsing(s, *r, lockAsked)) {
      if (lockAsked) return;
      continue;
    }
    if (Vetoed(s, {r.Thing.get(), s.actor.get(), location})) continue;
    carried.Move(r, *s.where);
    // Both timers start after the move, when the Thing already lies in the location.
    attr::FindCleanup(*r).Schedule();
    attr::FindAction(*r).Schedule();
    message::SendGood(out, "You drop ", attr::FindName(*r).TheName("something"), ".");
    message::SendInfo(s.msg.Observer, actor, " drops ", attr::FindName(*r).NameText("something"),
                      ".");
  }
  s.ok = true;
}

}  // namespace cmd::handlers
