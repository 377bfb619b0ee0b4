#pragma once
// READ: shows the writing on one Thing here or carried. Changes nothing; needs no lock beyond
// the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class read final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
