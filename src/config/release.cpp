/*
 * Turns a build-time macro into the release string.
 */
#include "config/release.h"

#include <string_view>

#ifndef BRENMOR_COMMIT
// A definition from the build must be a quoted string.
#define BRENMOR_COMMIT ""
#endif

namespace config {

const std::string commit = std::string_view(BRENMOR_COMMIT).empty() ? "unknown" : BRENMOR_COMMIT;

}  // namespace config
