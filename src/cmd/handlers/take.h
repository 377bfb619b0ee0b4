#pragma once
// TAKE: moves items out of a container carried or lying here, named last (TAKE BALL BAG; TAKE ALL
// BAG for all it holds), into the actor's inventory. A spawning template hands out a copy and waits
// out of play for its reset. Needs the actor's location, and the origin of a template that lies
// elsewhere.

#include "cmd/handler.h"

namespace cmd::handlers {

class take final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
