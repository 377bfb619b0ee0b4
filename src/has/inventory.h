#pragma once
// The Inventory capability: the Things a container, location or creature holds. Only the
// part that Things themselves need (hooks, origins) is declared here so far.

#include <memory>
#include <vector>

#include "has/attribute.h"

namespace has {

class Inventory : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Inventory;

  // The Things in play (players and scenery aside).
  virtual std::vector<std::shared_ptr<attr::Thing>> Contents() const = 0;
  // Everything in play: players, contents and scenery.
  virtual std::vector<std::shared_ptr<attr::Thing>> Everything() const = 0;
  // The Things held out of play, waiting for their reset.
  virtual std::vector<std::shared_ptr<attr::Thing>> Disabled() const = 0;
};

}  // namespace has
