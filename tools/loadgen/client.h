#pragma once
// The client side of loadgen: connects the players, leads them through the login dialogue,
// sends the command mix, measures and prints the results.

#include "options.h"

namespace loadgen {

// Runs the client as the options say; returns the exit status.
int RunClient(const Options& options);

}  // namespace loadgen
