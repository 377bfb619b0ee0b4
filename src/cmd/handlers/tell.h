#pragma once
// TELL and TALK: the actor speaks to another player in its location, for the others to
// overhear; one move away players hear talking. Needs the locations within one move.

#include "cmd/handler.h"

namespace cmd::handlers {

class tell final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
