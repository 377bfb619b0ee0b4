#pragma once
// VERSION: the release the server was built from and the compiler that built it.

#include <string>

#include "cmd/handler.h"
#include "config/release.h"

namespace cmd::handlers {

// The release identifier (config/release.h).
using config::commit;

class version final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
