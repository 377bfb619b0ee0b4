#pragma once
// The ten directions of exits, their names and the words players use for them.
//
// Thread-safety: constant tables and pure functions, safe from any thread.

#include <array>
#include <cstddef>
#include <string_view>

#include "has/exits.h"

namespace attr {

using Direction = has::Direction;

inline constexpr Direction North = 0;
inline constexpr Direction Northeast = 1;
inline constexpr Direction East = 2;
inline constexpr Direction Southeast = 3;
inline constexpr Direction South = 4;
inline constexpr Direction Southwest = 5;
inline constexpr Direction West = 6;
inline constexpr Direction Northwest = 7;
inline constexpr Direction Up = 8;
inline constexpr Direction Down = 9;

// The number of directions, and so of slots in an Exits.
inline constexpr std::size_t exitCount = 10;

// The names in direction order.
inline constexpr std::array<std::string_view, exitCount> directionNames{
    "north",     "northeast", "east",      "southeast", "south",
    "southwest", "west",      "northwest", "up",        "down",
};

// The reverse of a valid direction: up and down swap, a compass point gives its opposite.
constexpr Direction Return(Direction direction) {
  if (direction >= Up) return static_cast<Direction>(direction ^ 1U);
  return static_cast<Direction>(direction ^ 4U);
}

// The direction `text` names: one of the accepted words ("N", "n", "NORTH", "north",
// "North", ... for each direction) as given, or once trimmed of white space and
// upper-cased. Anything else gives direction 0 and the error "invalid direction".
has::DirectionResult NormalizeDirection(std::string_view text);

// The direction's name, or "" for a number above 9.
std::string_view ToName(Direction direction);

}  // namespace attr
