#pragma once
// For tests only: what a test may change of a server besides its address, so that a test of
// floods, time-outs or quotas need not wait on the real figures or the wall clock.

#include <chrono>

#include "comms/client.h"
#include "comms/quota.h"

namespace comms {

struct ServerTuning {
  // The quota's clock; empty means the wall clock.
  TimeSource now;
  // How long output may wait to be written.
  std::chrono::nanoseconds writeTimeout = comms::writeTimeout;
  // The socket receive buffer of each connection: small, so that little input waits in the
  // server while a connection's lines wait their turn; tests of floods enlarge it.
  int receiveBuffer = static_cast<int>(inputBuffer);
  // How long a stop lets the farewells drain before it cuts the connections.
  std::chrono::nanoseconds stopGrace = std::chrono::seconds(5);
  // Threads serving the connections; 0 means one a processor the process may run on.
  unsigned threads = 0;
};

}  // namespace comms
