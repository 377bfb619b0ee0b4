#pragma once
// PUT: moves carried items into a container carried or lying here, named last (PUT BALL BAG; PUT
// ALL BAG for everything carried and not in use but the bag). An item in use is removed first; one
// put into a container nobody carries starts its clean-up. Needs no lock beyond the actor's
// location.

#include "cmd/handler.h"

namespace cmd::handlers {

class put final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
