#pragma once
// SAY and ": the actor speaks to its location; one move away, players hear talking. Needs the
// locations within one move.

#include "cmd/handler.h"

namespace cmd::handlers {

class say final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
