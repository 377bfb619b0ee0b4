#pragma once
// The old process's side of a restart: with accepting paused, every connection is frozen,
// every player in the game saved, and the listening sockets and connections sent to the new
// process, which answers once it holds them all.
//
// Internal to comms. Runs on a thread of its own (the restart's), never on an event loop: it
// waits for the loops to do each step.

#include <cstdint>
#include <span>
#include <string>

#include "comms/context.h"

namespace comms {

// A listening socket and which port it serves; the kind travels as one byte.
struct ListeningSocket {
  enum class Kind : char { plain = 0, tls = 1, web = 2 };
  int fd = -1;
  Kind kind = Kind::plain;
};

// Hands `listeners` and every client of `context` to the process at `socket`. Empty once the
// new process holds everything: nothing may then be written or closed here. Otherwise why not,
// and every client reads and writes on as before (a player whose save failed was told by it).
std::string HandOverConnections(Context& context, int socket,
                                std::span<const ListeningSocket> listeners);

}  // namespace comms
