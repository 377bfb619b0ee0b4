#pragma once
// What the benchmarks against the real listener share: a server on 127.0.0.1 with a data
// directory of its own, and the process's resident set.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comms/listener.h"
#include "config/config.h"
#include "log/log.h"

namespace bench {

// The resident set of this process, in bytes.
inline std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Opens up to `players` idle players with `open` (a descriptor, or negative when it failed),
// keeping their descriptors in `fds`; sets the counters "players" and "bytes_per_player",
// the growth of the resident set over the players opened.
template <typename State>
void CountIdlePlayers(State& state, int players, const std::function<int()>& open,
                      std::vector<int>& fds) {
  fds.reserve(static_cast<std::size_t>(players));
  const std::int64_t before = ResidentBytes();
  for (int i = 0; i < players; ++i) {
    const int fd = open();
    if (fd < 0) break;
    fds.push_back(fd);
  }
  const std::int64_t after = ResidentBytes();
  state.counters["players"] = static_cast<double>(fds.size());
  state.counters["bytes_per_player"] =
      fds.empty() ? 0.0 : static_cast<double>(after - before) / static_cast<double>(fds.size());
}

// A quiet server on an ephemeral port of 127.0.0.1, over a fresh data directory (with its
// players folder) that `prepare` may fill and whose settings it may change; the directory
// goes with the server. `server` is null when `prepare` answers false.
struct ScratchServer {
  ScratchServer(std::string_view name,
                const std::function<bool(const std::filesystem::path&)>& prepare) {
    logging::SetSink([](std::string_view, std::size_t) {});
    dir = std::filesystem::temp_directory_path() /
          ("brenmor-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "players");
    config::Server.DataDir = dir.string();
    config::Server.MaxPlayers = 100000;
    if (!prepare(dir)) return;
    server = std::make_unique<comms::Server>(comms::ServerOptions{"127.0.0.1", "0"});
  }
  ~ScratchServer() {
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  ScratchServer(const ScratchServer&) = delete;
  ScratchServer& operator=(const ScratchServer&) = delete;

  std::filesystem::path dir;
  std::unique_ptr<comms::Server> server;
};

}  // namespace bench
