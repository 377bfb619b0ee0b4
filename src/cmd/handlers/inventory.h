#pragma once
// INVENTORY and INV: what the actor carries, and what of it is worn, wielded or held.

#include "cmd/handler.h"

namespace cmd::handlers {

class inventory final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
