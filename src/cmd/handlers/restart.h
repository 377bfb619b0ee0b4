#pragma once
// #RESTART: the same restart as SIGHUP (a new process takes every connection over), for an
// administrator in the game; refused unless the setting Debug.AllowRestart is on.

#include "cmd/handler.h"

namespace cmd::handlers {

class restart final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
