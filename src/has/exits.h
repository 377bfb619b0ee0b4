#pragma once
// The Exits capability: the ways out of a location. Having Exits is what makes a Thing a
// location. Each of the ten directions leads to the Inventory of another location, or
// nowhere.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "has/attribute.h"

namespace has {

class Inventory;

// 0 north, 1 northeast, 2 east, 3 southeast, 4 south, 5 southwest, 6 west, 7 northwest,
// 8 up, 9 down. The constants and names live with the Exits kind (attr/direction.h).
using Direction = std::uint8_t;

// What a player's word names as a direction: `direction` when `error` is empty, otherwise
// direction 0 and the error "invalid direction".
struct DirectionResult {
  Direction direction = 0;
  std::string_view error;  // a static text, never owned

  bool ok() const { return error.empty(); }
};

class Exits : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Exits;

  // Operations that take a Direction expect a valid one (0 to 9): callers get it from
  // NormalizeDirection or a Door. Inventory pointers are never owned: locations live as
  // long as the world. The linking operations do nothing on the absent Exits.

  // Link here, then link the reverse direction of `to`'s location back to this location's
  // inventory, so that the two lead to each other.
  virtual void AutoLink(Direction direction, Inventory* to) = 0;
  // Empties the slot and, if it led somewhere, the reverse slot of the location it led to.
  virtual void AutoUnlink(Direction direction) = 0;
  // Where the slot leads, or nullptr.
  virtual Inventory* LeadsTo(Direction direction) const = 0;
  // Sets the slot, one way only; nullptr empties it.
  virtual void Link(Direction direction, Inventory* to) = 0;
  // The sentence that tells a player the ways out.
  virtual std::string List() const = 0;
  virtual DirectionResult NormalizeDirection(std::string_view text) const = 0;
  // Where the non-empty slots lead, north first and down last.
  virtual std::vector<Inventory*> Surrounding() const = 0;
  // The direction's name, or "" for a number above 9.
  virtual std::string ToName(Direction direction) const = 0;
  // Empties the slot, one way only.
  virtual void Unlink(Direction direction) = 0;
  // The locations within `moves` moves of `from`, ring by ring: ring 0 is `from` alone and
  // ring m what ring m-1 leads to that no earlier ring holds (a location reached twice from
  // ring m-1 appears twice). `moves` + 1 rings, or only ring 0 for `moves` below 1. Does
  // not look at the Exits it is called on.
  virtual std::vector<std::vector<Inventory*>> Within(int moves, Inventory& from) const = 0;
};

}  // namespace has
