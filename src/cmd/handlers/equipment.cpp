/*
 * Runs one use of the body, described by the caller's `equipment`, over each carried item the
 * words name. An item is checked for the attribute, the body for the slots, then for an existing
 * use and for vetoes, and only then does `occupy` change anything. When `occupy` fails, the items
 * using those slots are listed to the actor.
 */
#include "cmd/handlers/equipment.h"

#include <string>
#include <vector>

#include "attr/body.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/list.h"
#include "text/util.h"

namespace cmd::handlers {

void Equip(state& s, const equipment& use) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to ", use.verb, "... something?");
    return;
  }
  const has::Inventory& carried = attr::FindInventory(*s.actor);
  if (carried.Empty()) {
    message::SendBad(out, "You don't have anything to ", use.verb, ".");
    return;
  }
  has::Body& body = attr::FindBody(*s.actor);
  const std::string actor = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
  for (const Result& r : MatchAll({.actor = s.actor.get()}, s.words, carried.Contents())) {
    if (RefusedCarried(s, r, use.verb)) continue;
    const attr::Thing& item = *r;
    const std::string theItem = attr::FindName(item).TheName("Something");
    const std::shared_ptr<const has::Slotable> attribute = use.find(item);
    if (attribute == nullptr) {
      message::SendBad(out, text::TitleFirst(theItem), use.cannot);
      return;
    }
    // This asks whether the body has such slots at all; whether enough are free is left to
    // `occupy`.
    if (!body.Found() || !body.Has(attribute->Slots())) {
      message::SendBad(out, "You can't physically ", use.verb, " ", theItem, ".");
      continue;
    }
    // Asked before `occupy`, so that an item already in use is named as such and not tried again.
    if (const std::string_view usage = body.Usage(item); !usage.empty()) {
      message::SendBad(out, "You are already ", usage, " ", theItem, ".");
      continue;
    }
    if (Vetoed(s, {&item, s.actor.get()})) continue;
    if (use.occupy(body, item)) {
      message::SendGood(out, "You ", use.verb, " ", theItem, ".");
      message::SendInfo(s.msg.Observer, actor, use.starts,
                        attr::FindName(item).NameText("something"), ".");
      continue;
    }
    std::vector<std::string> inTheWay;
    for (const attr::ThingPtr& t : body.UsedBy(attribute->Slots())) {
      inTheWay.push_back(attr::FindName(*t).NameText("Something"));
    }
    message::SendBad(out, "You cannot ", use.verb, " ", theItem, " while also using ",
                     text::List(inTheWay), ".");
  }
  // Reached even when items were refused above, as long as each one had the attribute or was
  // skipped before that test.
  s.ok = true;
}

}  // namespace cmd::handlers
