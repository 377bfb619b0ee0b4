#pragma once
// EXAMINE and EXAM: a closer look at one Thing here or carried, with what a creature or
// player wears, wields and holds. Needs no lock beyond the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class examine final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
