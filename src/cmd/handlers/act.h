#pragma once
// $ACT text: the actor (a creature, most often through $ACTION) acts something out, which
// its location sees: its name, capitalised, then the text as written.

#include "cmd/handler.h"

namespace cmd::handlers {

class act final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
