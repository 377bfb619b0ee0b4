#pragma once
// For tests and benchmarks only: the settings put back as start-up finds them.

namespace config {

// Puts every setting back to its default.
void ResetDefaults();

}  // namespace config
