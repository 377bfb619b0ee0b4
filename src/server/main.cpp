// The server's entry point. Start-up runs in a fixed order: the log, the random generator,
// then the configuration, before anything that is sized from the settings exists.

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdint>

#include "attr/action.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "cmd/cmd.h"
#include "cmd/handler.h"
#include "config/config.h"
#include "config/random.h"
#include "event/queue.h"
#include "log/log.h"
#include "message/buffer.h"
#include "stats/stats.h"
#include "zones/world.h"

namespace {

// Blocks SIGINT and SIGTERM before any other thread exists, so that every later thread
// inherits the mask and the main thread alone receives them through sigwait.
sigset_t blockStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  return stop;
}

}  // namespace

int main() {
  const sigset_t stop = blockStopSignals();

  logging::SetFormat(logging::Format::Long);
  logging::Printf("Server started, logging using UTC timezone.");
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  config::SeedRandom(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));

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
  // Every scripted command of a timed event runs through the command engine.
  cmd::RegisterHandlers();
  event::Script = [](const attr::ThingPtr& thing, std::string_view input) {
    return cmd::Script(thing, input);
  };
  // Timed attributes queue their events through the process-wide queue.
  attr::QueueEvent = [](const attr::ThingPtr& thing, std::string_view input,
                        std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
    const event::Queued queued = event::Queue(thing, input, delay, jitter);
    const event::CancelPtr cancel = queued.cancel;
    return attr::QueuedEvent{cancel, [cancel] { cancel->Raise(); }, queued.due};
  };

  // The whole world, from the zone files of the data directory; its timed events start.
  zones::Load();

  // The listener comes next; until then the server waits to be stopped.
  int received = 0;
  sigwait(&stop, &received);
  // Nothing may still log while the process's statics are torn down.
  stats::Stop();
  return 0;
}
