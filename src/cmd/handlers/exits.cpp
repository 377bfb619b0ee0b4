#include "cmd/handlers/exits.h"

#include <string>

#include "attr/direction.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/name.h"
#include "cmd/state.h"
#include "has/inventory.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {
namespace {

constexpr std::string_view cyan = "\033[36m";

// A closed door of `where` that blocks `direction`, or null. Doors stand among the Things of
// their location, whose lock the command holds.
attr::ThingPtr closedDoor(const has::Inventory& where, attr::Direction direction) {
  for (attr::ThingPtr& thing : where.Everything()) {
    const has::Door& door = attr::FindDoor(*thing);
    if (door.Found() && door.Direction() == direction && door.Closed()) return thing;
  }
  return nullptr;
}

}  // namespace

void exits::process(state& s) {
  if (s.where == nullptr) return;  // a location running a script has no way out to list
  const attr::Thing* location = s.where->Parent();
  if (location == nullptr) return;
  message::Buffer* out = s.msg.Actor.get();
  const has::Exits& ways = attr::FindExits(*location);
  bool any = false;
  for (attr::Direction d = 0; d < attr::exitCount; ++d) {
    const has::Inventory* to = ways.LeadsTo(d);
    if (to == nullptr) continue;
    any = true;
    if (const attr::ThingPtr door = closedDoor(*s.where, d)) {
      message::Send(out, cyan, attr::ToName(d), " - ", attr::FindName(*door).NameText("a door"),
                    " (closed)");
      continue;
    }
    // The neighbour is not locked: only its Thing and Name are read, and a location's Thing
    // lives as long as the world, its Name constant and safe from any thread.
    const attr::Thing* place = to->Parent();
    const std::string name =
        place == nullptr ? "Somewhere" : attr::FindName(*place).NameText("Somewhere");
    message::Send(out, cyan, attr::ToName(d), " - ", text::TitleFirst(name));
  }
  // The sentence LOOK ends with when there is no way out.
  if (!any) message::Send(out, cyan, ways.List());
  s.ok = true;
}

}  // namespace cmd::handlers
