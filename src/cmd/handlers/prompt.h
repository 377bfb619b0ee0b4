#pragma once
// /PROMPT: shows the player's prompt style, or sets it to NONE, BRIEF, SHORT or LONG.

#include "cmd/handler.h"

namespace cmd::handlers {

class prompt final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
