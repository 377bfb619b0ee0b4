#pragma once
// The release the server was built from, for whatever names it: VERSION and the status MSSP
// tells MUD listings.

#include <string>

namespace config {

// The release identifier, fixed when the server is built; "unknown" when the build had none.
extern const std::string commit;

}  // namespace config
