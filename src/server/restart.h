#pragma once
// The restart that keeps every connection (SIGHUP, or #RESTART): the server starts the program
// it was started from again, with the same arguments and a Unix socket to it; the new process
// reads the settings and the world again and says whether it is ready. Only then does this
// process hand its listening sockets and connections over and end; a new process that does not
// start, crashes, is not ready within a minute or finds a problem in the world leaves this one
// serving, with the log line "Restart abandoned: " and why.
//
// Thread-safety: RememberProgram and TakeHandOverSocket run in main before any thread; a
// Supervisor runs a thread of its own, which alone takes SIGHUP.

#include <cstddef>
#include <string>
#include <thread>

#include "comms/handover.h"
#include "comms/listener.h"

namespace server {

// Blocks SIGHUP in the calling thread (and so in every thread started later), for the
// supervisor to take it.
void BlockRestartSignal();

// Notes the program (its file as it was found at start-up) and arguments a restart runs.
void RememberProgram(int argc, char** argv);

// The socket to the old process, when a restart started this one; -1 otherwise.
int TakeHandOverSocket();

// Tells the old process at `socket` that this one is ready, or with `problems` that it is not
// (it then ends). False when the old process has gone.
bool SayReady(int socket, std::size_t problems);

// Loads the world and the help topics as start-up does and answers how many problems
// zonecheck would report in them; the loaders' lines go to the log as usual.
std::size_t LoadCountingProblems();

// Takes SIGHUP for `server` and restarts; a restart that succeeds ends the process (status 0).
class Supervisor {
 public:
  explicit Supervisor(comms::Server& server);
  // Ends the thread; a restart under way is abandoned.
  ~Supervisor();
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

 private:
  void run();
  // One restart; answers why it was abandoned.
  std::string attempt();

  comms::Server& server_;
  comms::handover::Fd signals_;  // a signalfd for SIGHUP
  comms::handover::Fd stop_;     // an eventfd: the destructor's
  std::thread thread_;
};

}  // namespace server
