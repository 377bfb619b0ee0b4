#pragma once
// HIT: takes 5 health points from a Thing in the location; one that reaches 0 is killed and
// made to QUIT (a player goes back to the menu). A veto for HIT or COMBAT on the location or
// on anything in it forbids fighting there. Needs the location and, for a killing blow, the
// origins of the unique items the victim carries.

#include <string>

#include "cmd/handler.h"

namespace cmd::handlers {

class hit final : public handler {
 public:
  void process(state& s) override;
};

// The picture shown to a player who dies, with hard spaces so that folding keeps it intact.
const std::string& tomb();

}  // namespace cmd::handlers
