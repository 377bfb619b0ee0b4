#pragma once
// loadgen's checks of its own parts: the histogram, the prompt and token detection, and the
// matching of answers.

namespace loadgen {

// Runs the checks, reports each failure on standard error; returns the exit status.
int RunSelfTest();

}  // namespace loadgen
