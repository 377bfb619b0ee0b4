#pragma once
// COMMANDS: the words players may type, in columns that read downwards.

#include "cmd/handler.h"

namespace cmd::handlers {

class commands final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
