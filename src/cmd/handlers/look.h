#pragma once
// LOOK and L: the title, description, who and what is here, and the exits of the actor's
// location. Needs no lock beyond the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class look final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
