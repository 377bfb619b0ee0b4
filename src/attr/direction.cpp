/*
 * Turns direction words into direction numbers and numbers back into names, using constant tables
 * only. NormalizeDirection tries the text exactly as given first, and trims and upper-cases it
 * only after a miss. Input that fits nothing yields an error text or an empty name.
 */
#include "attr/direction.h"

#include <string>

#include "text/unicode.h"

namespace attr {
namespace {

struct Accepted {
  std::string_view word;
  Direction direction;
};

// The fifty accepted words. Short enough that a scan beats building a map.
constexpr std::array<Accepted, 50> directionIndex{{
    {"N", North},
    {"n", North},
    {"NORTH", North},
    {"north", North},
    {"North", North},
    {"NE", Northeast},
    {"ne", Northeast},
    {"NORTHEAST", Northeast},
    {"northeast", Northeast},
    {"Northeast", Northeast},
    {"E", East},
    {"e", East},
    {"EAST", East},
    {"east", East},
    {"East", East},
    {"SE", Southeast},
    {"se", Southeast},
    {"SOUTHEAST", Southeast},
    {"southeast", Southeast},
    {"Southeast", Southeast},
    {"S", South},
    {"s", South},
    {"SOUTH", South},
    {"south", South},
    {"South", South},
    {"SW", Southwest},
    {"sw", Southwest},
    {"SOUTHWEST", Southwest},
    {"southwest", Southwest},
    {"Southwest", Southwest},
    {"W", West},
    {"w", West},
    {"WEST", West},
    {"west", West},
    {"West", West},
    {"NW", Northwest},
    {"nw", Northwest},
    {"NORTHWEST", Northwest},
    {"northwest", Northwest},
    {"Northwest", Northwest},
    {"U", Up},
    {"u", Up},
    {"UP", Up},
    {"up", Up},
    {"Up", Up},
    {"D", Down},
    {"d", Down},
    {"DOWN", Down},
    {"down", Down},
    {"Down", Down},
}};

constexpr std::string_view invalidDirection = "invalid direction";

// The longest accepted word; longer input cannot name a direction once trimmed.
constexpr std::size_t longestWord = 9;

// Compares exactly, case included. The result points into the constant table, so it stays valid;
// null means no match.
const Accepted* lookup(std::string_view word) {
  for (const Accepted& a : directionIndex) {
    if (a.word == word) return &a;
  }
  return nullptr;
}

}  // namespace

has::DirectionResult NormalizeDirection(std::string_view text) {
  if (const Accepted* a = lookup(text)) return {a->direction, {}};
  // Sizes are in bytes, and a UTF-8 character takes up to four, hence a limit of 36 rather than 9.
  const std::string_view trimmed = text::TrimSpace(text);
  // Upper-casing would only copy a long hostile word for nothing.
  if (trimmed.size() > longestWord * 4) return {North, invalidDirection};
  // For example " nOrTh " misses the first lookup, then becomes "NORTH" and matches.
  if (const Accepted* a = lookup(text::Upper(trimmed))) return {a->direction, {}};
  // North is only a filler here and also a real direction, so callers must check the error before
  // using it.
  return {North, invalidDirection};
}

std::string_view ToName(Direction direction) {
  // Must come before the lookup: 10 or more would index past the ten names.
  if (direction >= exitCount) return {};
  return directionNames[direction];
}

}  // namespace attr
