#pragma once
// Holdable: an item that can be held, and the body slots holding it takes ("HAND" once for
// most things). Any plain object can be held in one hand without one: see FindHoldable.
// While the item is in use, it refuses to be junked.
//
// Shares its implementation with the other slot kinds: see SlotItem.

#include <memory>
#include <string>
#include <vector>

#include "attr/slot_item.h"
#include "has/holdable.h"

namespace attr {

using Holdable = SlotItem<has::Holdable, "holdable", "attr::Holdable">;

std::shared_ptr<Holdable> NewHoldable(std::vector<std::string> slots);
// The Holdable of `thing`. A Thing with neither a Holdable nor a Body gets a new one-hand
// Holdable whose parent is `thing` but which is not added to it (so it vetoes nothing); a
// Thing with a Body but no Holdable gets the absent one: a creature is held only if it says
// so. The result is owned only when it is that default; otherwise it points into `thing`'s
// list (or at the absent object) and is valid while the caller's locks keep the attribute
// there. Do not store it.
std::shared_ptr<has::Holdable> FindHoldable(const Thing& thing);

}  // namespace attr
