#pragma once
// Holding: the items of its own inventory that the owner (a creature, a player) holds once it
// is loaded, and again whenever it comes back by a reset. When a player is saved, the field
// is written from what the body uses now; the references read are used only by the hooks.
//
// Shares its implementation with the other usage kinds: see UsageList.

#include <memory>
#include <string>
#include <vector>

#include "attr/body.h"
#include "attr/usage_list.h"
#include "has/holding.h"

namespace attr {

using Holding =
    UsageList<has::Holding, Body::holding, &has::Body::Holding, "holding", "attr::Holding">;

// Sorts `refs` and drops repeats.
std::shared_ptr<Holding> NewHolding(std::vector<std::string> refs);
// The Holding of `thing`, or the absent Holding. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Holding& FindHolding(const Thing& thing);

}  // namespace attr
