#pragma once
// Joining items for a sentence: "a", "a and b", "a, b and c".

#include <string>
#include <vector>

namespace text {

std::string List(const std::vector<std::string>& items);

}  // namespace text
