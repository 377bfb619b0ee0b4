#pragma once
// OnCleanup: the text observers are told when a Thing is cleaned up. A Thing without one
// goes with the default notice; one with an empty text goes silently.
//
// Shares its implementation with the other observer texts: see ObserverTextKind.

#include <memory>
#include <string_view>

#include "attr/observer_text.h"
#include "has/oncleanup.h"

namespace attr {

class Thing;

struct oncleanupTraits {
  using Interface = has::OnCleanup;
  static constexpr std::string_view field = "oncleanup";
  static constexpr std::string_view typeName = "attr::OnCleanup";
};

using OnCleanup = ObserverTextKind<oncleanupTraits>;

std::shared_ptr<OnCleanup> NewOnCleanup(std::string_view text);
// The first OnCleanup capability of `thing`, or the absent OnCleanup. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::OnCleanup& FindOnCleanup(const Thing& thing);

}  // namespace attr
