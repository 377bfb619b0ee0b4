/*
 * Ends the use of each carried item the words name, telling the actor and the observers item by
 * item. StopUsing runs the same command as a script for one item, then reads the outcome from the
 * actor's body and the lock list.
 */
#include "cmd/handlers/remove.h"

#include <string>

#include "attr/body.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void remove::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to remove... something?");
    return;
  }
  const has::Inventory& carried = attr::FindInventory(*s.actor);
  if (carried.Empty()) {
    message::SendBad(out, "You don't have anything to remove.");
    return;
  }
  has::Body& body = attr::FindBody(*s.actor);
  const std::string actor = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
  for (const Result& r : MatchAll({.actor = s.actor.get()}, s.words, carried.Contents())) {
    if (RefusedCarried(s, r, "remove")) continue;
    const attr::Thing& item = *r;
    const std::string theItem = attr::FindName(item).TheName("Something");
    if (!body.Using(item)) {
      message::SendBad(out, "You are not currently using ", theItem, ".");
      continue;
    }
    // Both the item and the actor are asked, so a veto on either keeps the item in use.
    if (Vetoed(s, {&item, s.actor.get()})) continue;
    // Copied before Remove ends the use it describes; both messages need it afterwards.
    const std::string usage(body.Usage(item));
    body.Remove(item);
    message::SendGood(out, "You stop ", usage, " ", theItem, ".");
    message::SendInfo(s.msg.Observer, actor, " stops ", usage, " ",
                      attr::FindName(item).NameText("something"), ".");
  }
  s.ok = true;
}

bool StopUsing(state& s, const attr::Thing& item, bool& lockAsked) {
  lockAsked = false;
  if (!attr::FindBody(*s.actor).Using(item)) return true;
  const std::size_t before = s.locks.size();
  // The UID picks out this very item, where an alias could also fit another one carried.
  s.scriptAll("REMOVE", item.UID());
  lockAsked = s.locks.size() != before;
  // A vetoed REMOVE asks for no lock but leaves the item in use, so both tests are needed.
  return !lockAsked && !attr::FindBody(*s.actor).Using(item);
}

}  // namespace cmd::handlers
