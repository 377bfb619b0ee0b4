#pragma once
// SHOUT: the actor shouts; one move away players hear the words, two moves away only the
// shouting. Needs the locations within two moves.

#include "cmd/handler.h"

namespace cmd::handlers {

class shout final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
