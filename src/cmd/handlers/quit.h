#pragma once
// QUIT: the player leaves the world. Unique items it carries go home, items it keeps out of
// play stop counting down until it comes back, it is saved, the others see it fade away, and it
// leaves the list of players; its front end then finds it nowhere and shows the menu. Needs
// the locks of the origins of everything it carries, which may lie in other zones.

#include "cmd/handler.h"

namespace cmd::handlers {

class quit final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
