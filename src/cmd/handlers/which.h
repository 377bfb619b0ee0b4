#pragma once
// WHICH: tells the player which Things a description picks out, carried ones first, so that
// limit words such as 2ND can be tried without acting. Changes nothing; needs no lock beyond
// the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class which final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
