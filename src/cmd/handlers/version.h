#pragma once
// VERSION: the release the server was built from and the compiler that built it.

#include <string>

#include "cmd/handler.h"

namespace cmd::handlers {

// The release identifier, fixed when the server is built; "unknown" when the build had none.
extern const std::string commit;

class version final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::handlers
