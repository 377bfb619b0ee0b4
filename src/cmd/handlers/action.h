#pragma once
// $ACTION line: a Thing's timed action. Performs the line as the Thing's own command and
// schedules the next performance.

#include "cmd/handler.h"

namespace cmd::handlers {

class action final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
