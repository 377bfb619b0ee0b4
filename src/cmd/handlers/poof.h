#pragma once
// $POOF: a player entering the game appears in a cloud of smoke, and looks around.

#include "cmd/handler.h"

namespace cmd::handlers {

class poof final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
