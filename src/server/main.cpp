// The server's entry point. Start-up runs in a fixed order: the log, the random generator,
// then the configuration, before anything that is sized from the settings exists.

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "attr/action.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "comms/listener.h"
#include "config/config.h"
#include "config/random.h"
#include "event/queue.h"
#include "help/topics.h"
#include "log/log.h"
#include "message/buffer.h"
#include "server/restart.h"
#include "stats/events.h"
#include "stats/stats.h"
#include "zones/world.h"

namespace {

// Blocks SIGINT and SIGTERM before any other thread exists: every later thread inherits the
// mask, a signal during start-up waits until the listener takes it, and then only the main
// thread receives it.
void blockStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  blockStopSignals();
  server::BlockRestartSignal();
  server::RememberProgram(argc, argv);

  logging::SetFormat(logging::Format::Long);
  logging::Printf("Server started, logging using UTC timezone.");
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  config::SeedRandom(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));

  // A restart's new process: the old one serves on until this one says it is ready.
  const int handover = server::TakeHandOverSocket();
  config::Load();
  // Sized from Server.MaxPlayers, so only now that the settings are read.
  message::InitPool();
  stats::Start();
  // The registry of attribute kinds is filled before any world file is read, and the event
  // queue learns how to name the Things it logs about.
  attr::RegisterKinds();
  event::FindName = [](const attr::Thing& thing) {
    return attr::FindName(thing).NameText("Unknown");
  };
  event::ThingText = [](const attr::Thing& thing) { return thing.String(); };
  cmd::handlers::Register();
  // Timed attributes queue their events on the server's own queue, which a stop ends; every
  // scripted command of an event runs through the command engine. Never destroyed: Things may
  // still raise their events' cancels while the process ends.
  const auto script = [](const attr::ThingPtr& thing, std::string_view input) {
    stats::CountEventRun();
    return cmd::Script(thing, input);
  };
  static auto* const events =
      new event::EventQueue(event::RealClock::Instance(),
                            event::EventQueue::Hooks{script, event::FindName, event::ThingText});
  attr::QueueEvent = event::QueueHook(*events);
  stats::SetEventsPending([] { return events->Pending(); });

  if (handover < 0) {
    // The whole world, from the zone files of the data directory; its timed events start.
    zones::Load();
    // The help topics, from the same data directory; read-only from here on.
    help::Load();
  } else if (!server::SayReady(handover, server::LoadCountingProblems())) {
    // A world with problems takes over nobody; the old process says why.
    std::fflush(nullptr);
    std::_Exit(1);
  }

  comms::RaiseFileLimit(config::Server.MaxPlayers);
  // Serves the players until SIGINT or SIGTERM; the stop takes every player out of the game.
  // SIGHUP restarts: a restart that succeeds ends this process.
  std::optional<comms::StopReport> stop;
  {
    comms::Server server({config::Server.Host, config::Server.Port, handover});
    if (server.Listening()) {
      server.StopOnSignals();
      const server::Supervisor restarts(server);
      stop = server.Wait();
    }
  }
  events->Stop();
  // Nothing may still log while the process's statics are torn down.
  stats::Stop();
  if (!stop.has_value()) return 1;
  if (stop->failed == 0) {
    logging::Printf("Server stopped: {} players saved", stop->saved);
    return 0;
  }
  // An operator's script must learn that players lost what they did since their last save.
  logging::Printf("Server stopped: {} players saved, {} saves failed", stop->saved, stop->failed);
  return 1;
}
