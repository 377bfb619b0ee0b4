#pragma once
// Literal: a string literal as a template argument, so that a kind made from a template
// names its field and its type name in the one line that declares it:
//
//   using Wearable = SlotItem<has::Wearable, "wearable", "attr::Wearable">;
//
// The text lives in the template argument itself, so view() stays valid for the program's
// whole run.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace attr::internal {

template <std::size_t N>
struct Literal {
  // Not explicit: a string literal is what a template argument of this type is written as.
  constexpr Literal(const char (&text)[N]) noexcept {  // NOLINT(google-explicit-constructor)
    std::copy_n(text, N, chars);
  }

  constexpr std::string_view view() const noexcept { return {chars, N - 1}; }

  // Public, as a template argument's type must be: the literal with its final NUL.
  char chars[N];
};

}  // namespace attr::internal
