#pragma once
// SNEEZE: heard loudly one move away and faintly two moves away. Takes the locks ring by
// ring, the locations within one move first.

#include "cmd/handler.h"

namespace cmd::handlers {

class sneeze final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
