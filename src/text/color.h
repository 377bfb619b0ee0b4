#pragma once
// Colour placeholders of data files, such as "[RED]", and their ANSI codes.

#include <string>
#include <string_view>

namespace text {

// `in` with every colour placeholder ("[RESET]", "[RED]", "[BGBLUE]", ...) replaced by its
// ANSI select-graphic-rendition code. Unknown bracketed words stay as they are.
std::string Colorize(std::string_view in);

}  // namespace text
