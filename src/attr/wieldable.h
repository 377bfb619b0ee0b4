#pragma once
// Wieldable: an item that can be wielded, and the body slots that takes. While the item is in use,
// it refuses to be junked.
//
// Shares its implementation with the other slot kinds: see SlotItem.

#include <memory>
#include <string>
#include <vector>

#include "attr/slot_item.h"
#include "has/wieldable.h"

namespace attr {

using Wieldable = SlotItem<has::Wieldable, "wieldable", "attr::Wieldable">;

std::shared_ptr<Wieldable> NewWieldable(std::vector<std::string> slots);
// The Wieldable of `thing`, or the absent Wieldable. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wieldable& FindWieldable(const Thing& thing);

}  // namespace attr
