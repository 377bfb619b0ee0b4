#pragma once
// WHO: the names of the other players in the game. Needs no lock beyond the actor's
// location.

#include "cmd/handler.h"

namespace cmd::handlers {

class who final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
