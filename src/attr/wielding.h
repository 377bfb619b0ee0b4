#pragma once
// Wielding: the items of its own inventory that the owner (a creature, a player) wields once it
// is loaded, and again whenever it comes back by a reset. When a player is saved, the field
// is written from what the body uses now; the references read are used only by the hooks.
//
// Shares its implementation with the other usage kinds: see UsageList.

#include <memory>
#include <string>
#include <vector>

#include "attr/body.h"
#include "attr/usage_list.h"
#include "has/wielding.h"

namespace attr {

using Wielding =
    UsageList<has::Wielding, Body::wielding, &has::Body::Wielding, "wielding", "attr::Wielding">;

// Sorts `refs` and drops repeats.
std::shared_ptr<Wielding> NewWielding(std::vector<std::string> refs);
// The Wielding of `thing`, or the absent Wielding. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wielding& FindWielding(const Thing& thing);

}  // namespace attr
