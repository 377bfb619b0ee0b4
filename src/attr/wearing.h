#pragma once
// Wearing: the items of its own inventory that the owner (a creature, a player) wears once it
// is loaded, and again whenever it comes back by a reset. When a player is saved, the field
// is written from what the body uses now; the references read are used only by the hooks.
//
// Shares its implementation with the other usage kinds: see UsageList.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/body.h"
#include "attr/usage_list.h"
#include "has/wearing.h"

namespace attr {

class Thing;

struct wearingTraits {
  using Interface = has::Wearing;
  static constexpr std::string_view field = "wearing";
  static constexpr std::string_view typeName = "attr::Wearing";
  static constexpr Body::usageBits use = Body::wearing;
  static std::vector<ThingPtr> Used(const has::Body& body) { return body.Wearing(); }
};

using Wearing = UsageList<wearingTraits>;

// Sorts `refs` and drops repeats.
std::shared_ptr<Wearing> NewWearing(std::vector<std::string> refs);
// The Wearing of `thing`, or the absent Wearing. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Wearing& FindWearing(const Thing& thing);

}  // namespace attr
