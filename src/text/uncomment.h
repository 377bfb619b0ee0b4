#pragma once
// Patterns are written with comments and layout for people; Uncomment makes them compact.

#include <string>
#include <string_view>

namespace text {

// `s` without its comments ("#" followed by white space, to the end of the line, with any
// white space before it), without white space at the start of lines and without white
// space that ends a line (the line feed included). A "#" not followed by white space stays.
std::string Uncomment(std::string_view s);

}  // namespace text
