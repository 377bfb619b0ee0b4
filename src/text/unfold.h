#pragma once
// Joining the lines of a paragraph written across several lines of a data file.

#include <string>
#include <string_view>

namespace text {

// `in` with the lines of each paragraph joined by single spaces. A blank line keeps the
// paragraph break; an indented line (after any leading colour codes) starts a new line and
// keeps its indentation; trailing spaces of lines are dropped.
std::string Unfold(std::string_view in);

}  // namespace text
