#pragma once
// CLOSE: closes a door here, telling both sides as OPEN does; a door's own timed return runs
// "CLOSE <its uid>" with the door as actor.

#include "cmd/handler.h"

namespace cmd::handlers {

class close final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
