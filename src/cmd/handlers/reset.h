#pragma once
// $RESET uid: a Thing out of play in the actor's inventory comes back into play, telling
// the players of the location it is in unless it returns silently.

#include "cmd/handler.h"

namespace cmd::handlers {

class reset final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
