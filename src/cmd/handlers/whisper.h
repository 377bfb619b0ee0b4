#pragma once
// WHISPER: the actor speaks to another player in its location; the others see only that
// something was whispered. Needs no lock beyond the actor's location.

#include "cmd/handler.h"

namespace cmd::handlers {

class whisper final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
