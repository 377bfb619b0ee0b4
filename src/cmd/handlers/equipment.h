#pragma once
// What HOLD, WEAR and WIELD share: one procedure over the items the words name among what the
// actor carries, differing only in the words of the messages, the item attribute that says which
// body slots the use takes, and the body operation that takes them.
//
// Needs no lock beyond the actor's location, which covers the actor's inventory and body.

#include <memory>
#include <string_view>

#include "attr/thing.h"
#include "has/body.h"
#include "has/slotable.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

struct equipment {
  std::string_view verb;    // "hold"
  std::string_view cannot;  // after the item: " cannot be held."
  std::string_view starts;  // between actor and item, for observers: " starts holding "
  // The item's attribute for this use, or null when it has none. It may be a default made for
  // the item, which the pointer keeps alive; otherwise it is valid under the command's locks.
  std::shared_ptr<const has::Slotable> (*find)(const attr::Thing& item);
  // Puts the item into free slots of the body for this use; false when too few are free.
  bool (*occupy)(has::Body& body, const attr::Thing& item);
};

// Runs `use` for the words of `s`: reports on each item, and stops at the first one that has
// no attribute for the use (the command then does not count as done).
void Equip(state& s, const equipment& use);

}  // namespace cmd::handlers
