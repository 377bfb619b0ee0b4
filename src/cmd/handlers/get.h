#pragma once
// GET: the actor picks up items lying in its location, reporting on each; GET ALL tries everything
// there (see Reading in matcher.h). A spawning template hands out a copy and waits out of play for
// its reset. Needs the location, and the origin of every template it spawns from (normally the same
// location).

#include "cmd/handler.h"

namespace cmd::handlers {

class get final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
