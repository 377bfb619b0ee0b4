#pragma once
// $CLEANUP uid: a Thing left lying in the actor's inventory is junked, telling the players
// there unless it goes silently.

#include "cmd/handler.h"

namespace cmd::handlers {

class cleanup final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
