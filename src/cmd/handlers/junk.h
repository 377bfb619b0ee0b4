#pragma once
// JUNK: takes one Thing out of play for good, or sends it home to wait for its reset, with
// everything inside it. The clean-up runs it with the place holding the Thing as actor and the
// Thing's UID as word. Needs the locks of the origins of the Thing and of all it holds, which
// may lie in other zones.

#include "cmd/handler.h"

namespace cmd::handlers {

class junk final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
