#pragma once
// HIT: takes 5 health points from a Thing in the location; one that reaches 0 is killed and
// made to QUIT (a player goes back to the menu). A veto for HIT or COMBAT on the location or
// on anything in it forbids fighting there. Needs the location and, for a killing blow, the
// origins of the unique items the victim carries.

#include "cmd/handler.h"

namespace cmd {

class hit final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd
