#pragma once
// The listener: accepts TCP connections (on a second port, TLS ones too; on a third, the web
// client's HTTP and WebSockets), turns away addresses over their quota, and gives each accepted
// connection a client. It runs one event loop (io_context) a thread, one thread a processor the
// process may use; each connection stays on one loop, given out in turn. The accept loops and
// every client are coroutines there, not threads of their own.
//
// A stop closes every client through its normal close (every player in the game quits and is
// saved, and gets the farewell), waits a little for the farewells to drain, then cuts what is
// left.
//
// Thread-safety: Stop may be called from any thread, Wait from any thread but the server's
// own; the rest belongs to the thread that made the server.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace comms {

// Where a server listens.
struct ServerOptions {
  std::string host;  // empty listens on every address
  std::string port;  // "0" takes any free port
  // A restart's socket to the old process (comms/handover.h): its listening sockets and
  // connections are taken over instead of listening anew. -1: none.
  int handover = -1;
};

// What tests may change of a server besides its address: comms/server_tuning.h.
struct ServerTuning;

// What a stop did with the players in the game: each was saved or its save failed.
struct StopReport {
  std::size_t saved = 0;
  std::size_t failed = 0;
};

class Server {
 public:
  // Starts listening and serving (logging "Accepting connections on: ..."), or logs why it
  // cannot and leaves Listening() false. The settings are read now: the leases are made for
  // Server.MaxPlayers and the quota from the Quota settings.
  explicit Server(ServerOptions options);
  // The same, tuned (for tests).
  Server(ServerOptions options, const ServerTuning& tuning);
  // Stops as Stop and Wait do.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Listening() const;
  // The port listened on (the one chosen, for "0").
  std::uint16_t Port() const;
  // The TLS port listened on, or 0 without one (Server.TLSPort empty, or its certificate, key
  // or port unusable, as the log says).
  std::uint16_t TlsPort() const;
  // The web port listened on, or 0 without one (Server.WebPort empty or unusable).
  std::uint16_t WebPort() const;

  // SIGINT and SIGTERM stop the server. The first one takes the handlers away again, so that
  // a second one ends the process at once. The signals are unblocked in the calling thread.
  void StopOnSignals();
  // Begins the stop and returns at once; further calls do nothing.
  void Stop();
  // Waits until the server has stopped (returns at once if it never listened) and answers
  // how the stop's saves of the players in the game went.
  StopReport Wait();

  // A restart, once the new process at `socket` said it is ready: stops accepting, pauses
  // every connection, saves every player in the game and hands the listening sockets and the
  // connections over. Empty once the new process holds them all: this process must then end
  // at once, closing nothing. Otherwise why not; everything serves on as before. Called from
  // a thread of its own, never the server's.
  std::string HandOver(int socket);

 private:
  class impl;
  std::unique_ptr<impl> impl_;
};

// Listens on host:port until SIGINT or SIGTERM stops it. Answers how the stop's saves went,
// or nothing when the listener could not be set up (the log says why).
std::optional<StopReport> Listen(const std::string& host, const std::string& port);

// Raises the soft limit on open files to the hard limit, and logs when that leaves fewer than
// `maxPlayers` connections need.
void RaiseFileLimit(std::int64_t maxPlayers);

}  // namespace comms
