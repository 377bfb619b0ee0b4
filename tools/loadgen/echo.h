#pragma once
// The echo server: the loopback floor that the client's figures are compared with.

#include "options.h"

namespace loadgen {

// Answers every line received on --host and the given port with the line itself followed by
// "\r\n\033[35m>" until SIGINT or SIGTERM; returns the exit status.
int RunEcho(const Options& options);

}  // namespace loadgen
