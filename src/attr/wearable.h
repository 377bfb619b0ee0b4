#pragma once
// Wearable: an item that can be worn, and the body slots that takes. While the item is in use,
// it refuses to be junked.
//
// Shares its implementation with the other slot kinds: see SlotItem.

#include <memory>
#include <string>
#include <vector>

#include "attr/slot_item.h"
#include "has/wearable.h"

namespace attr {

using Wearable = SlotItem<has::Wearable, "wearable", "attr::Wearable">;

std::shared_ptr<Wearable> NewWearable(std::vector<std::string> slots);
// The Wearable of `thing`, or the absent Wearable. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wearable& FindWearable(const Thing& thing);

}  // namespace attr
