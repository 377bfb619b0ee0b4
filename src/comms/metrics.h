#pragma once
// The operator's metrics: what GET /metrics answers, in Prometheus' text format, names
// prefixed brenmor_. The connections count here what they do (by kind, commands and their
// round trips, saves on leaving the game); the rest is read when asked.
//
// Round trip: from a complete input line's arrival to the return of the front end's or
// command's handling of it, by which time its whole answer is queued (the command engine
// delivers before it returns); a line waiting its turn under the input pace waits inside it.
//
// Thread-safe: counters are atomic and any thread may count.

#include <chrono>
#include <string>

namespace comms {

class Context;

enum class ConnectionKind { plain, telnet, tls, web };

// A connection of `kind` opened (+1) or closed (-1).
void CountConnection(ConnectionKind kind, int delta);
// An input line handled in `roundTrip`.
void CountCommand(std::chrono::nanoseconds roundTrip);
// A player left the game through the front end's close: saved, or the save failed.
void CountLeaving(bool saved, bool saveFailed);

// The metrics text of the server whose connections share `context`.
std::string MetricsText(const Context& context);

}  // namespace comms
