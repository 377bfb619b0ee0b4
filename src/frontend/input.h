#pragma once
// The input line as a connection hands it to its front end.

#include <cstddef>

namespace frontend {

// The longest input line a connection takes, line feed included; longer lines never reach
// the front end.
inline constexpr std::size_t maxInputLine = 512;

}  // namespace frontend
