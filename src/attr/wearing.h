#pragma once
// Wearing: the items of its own inventory that the owner (a creature, a player) wears once it
// is loaded, and again whenever it comes back by a reset. When a player is saved, the field
// is written from what the body uses now; the references read are used only by the hooks.
//
// Shares its implementation with the other usage kinds: see UsageList.

#include <memory>
#include <string>
#include <vector>

#include "attr/body.h"
#include "attr/usage_list.h"
#include "has/wearing.h"

namespace attr {

using Wearing =
    UsageList<has::Wearing, Body::wearing, &has::Body::Wearing, "wearing", "attr::Wearing">;

// Sorts `refs` and drops repeats.
std::shared_ptr<Wearing> NewWearing(std::vector<std::string> refs);
// The Wearing of `thing`, or the absent Wearing. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wearing& FindWearing(const Thing& thing);

}  // namespace attr
