#pragma once
// loadgen's checks of its own parts: the histogram and the prompt detection.

namespace loadgen {

// Runs the checks, reports each failure on standard error; returns the exit status.
int RunSelfTest();

}  // namespace loadgen
