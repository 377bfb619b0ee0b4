#pragma once
// WEAR: the actor wears items it carries, each in the body slots the item asks for. Needs no
// lock beyond the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class wear final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
