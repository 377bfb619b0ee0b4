#pragma once
// DROP: the actor puts down items it carries, reporting on each; an item in use is removed first
// (REMOVE), though DROP ALL leaves items in use alone, and a dropped item starts its clean-up and
// its action. Needs no lock beyond the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class drop final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
