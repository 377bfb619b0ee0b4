#pragma once
// LOOK and L: the title, description, who and what is here, and the exits of the actor's
// location. A player's LOOK with words (LOOK STATUE, LOOK AT STATUE) is EXAMINE of them, word
// for word; a scripted LOOK ignores its words. Needs no lock beyond the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class look final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
