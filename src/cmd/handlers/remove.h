#pragma once
// REMOVE: the actor stops using items it holds, wears or wields, freeing their body slots.
// DROP runs it before dropping an item in use. Needs no lock beyond the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class remove final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
