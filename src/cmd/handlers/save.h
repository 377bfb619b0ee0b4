#pragma once
// SAVE: the player's file is written (playerfile/). The records are built while the command
// holds the player's locks and written to disk once the locks are let go (state::AfterLocks),
// so that a slow disk never holds the world still; the report comes where SAVE stood.

#include "cmd/handler.h"

namespace cmd::handlers {

class save final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
