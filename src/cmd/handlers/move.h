#pragma once
// The twenty direction words: moves the actor through an exit of its location, unless a
// veto (a closed door, a barrier) stops it, and shows the new location. Needs the lock of
// the destination as well.

#include "cmd/handler.h"

namespace cmd::handlers {

class move final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
