#pragma once
// Small text helpers for messages.

#include <string>
#include <string_view>

namespace text {

// `s` with its first character in title case; the rest is unchanged.
std::string TitleFirst(std::string_view s);

}  // namespace text
