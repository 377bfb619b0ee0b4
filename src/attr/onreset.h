#pragma once
// OnReset: the text observers are told when a Thing comes back into play after its reset. A
// Thing without one comes back with the default notice; one with an empty text comes back
// silently.
//
// Shares its implementation with the other observer texts: see ObserverTextKind.

#include <memory>
#include <string_view>

#include "attr/observer_text.h"
#include "has/onreset.h"

namespace attr {

class Thing;

struct onresetTraits {
  using Interface = has::OnReset;
  static constexpr std::string_view field = "onreset";
  static constexpr std::string_view typeName = "attr::OnReset";
};

using OnReset = ObserverTextKind<onresetTraits>;

std::shared_ptr<OnReset> NewOnReset(std::string_view text);
// The first OnReset capability of `thing`, or the absent OnReset. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::OnReset& FindOnReset(const Thing& thing);

}  // namespace attr
