// The pause a player sees across a restart, and the memory both processes hold meanwhile.
//
// The built server runs on a copy of the shipped world; N players are made and put in the
// game, then each sends a command once a second and times its answer (GET of a numbered
// thing that is not there: answered to the actor alone, naming the number, so that no other
// output is taken for it). BM_Steady measures the
// longest round trip over a few seconds without a restart (the baseline); BM_Restart sends
// SIGHUP and measures the longest round trip of a command that crossed the hand-over, and
// the largest sum of the two processes' resident memory while both lived. A second argument,
// when not 0, is the number of locations of a generated world (zone_generator.h: zones of 100
// x 100 locations, every one furnished) played instead of the shipped one.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "zone_generator.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view promptEnd = "\xFF\xF9";  // GA ends every prompt over telnet

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

long residentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The server on a fresh data directory, started from a copy of the program: on the shipped
// world, or on a generated one of `locations` locations.
class Server {
 public:
  explicit Server(std::int64_t locations = 0)
      : dir_(fs::temp_directory_path() / ("restart-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "players");
    if (locations > 0) {
      constexpr std::size_t side = 100;
      bench::GenerateWorld(dir_, static_cast<std::size_t>(locations) / (side * side), side);
    } else {
      fs::copy(fs::path(BRENMOR_SHIPPED_DATA) / "zones", dir_ / "zones",
               fs::copy_options::recursive);
    }
    std::ofstream(dir_ / "config.kvz")
        << "Server.Port: 0\nServer.Telnet: true\nServer.CommandRate: 0\nStats.Rate: 0\n"
           "Server.MaxPlayers: 10000\nServer.IdleTimeout: 1h\nLogin.AccountLength: 1\n"
           "Login.PasswordLength: 1\n\nWelcome\n%%\n";
    fs::copy_file(fs::path(BRENMOR_BIN) / "brenmor", dir_ / "brenmor");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (dir_ / "log").string();
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env = {"BRENMOR_DIR=" + dir_.string()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("BRENMOR_DIR=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (dir_ / "brenmor").string();
    char* argv[] = {program.data(), nullptr};
    posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    const std::string accepting = "Accepting connections on: ";
    for (int i = 0; i < 6000 && port_ == 0; ++i) {
      const std::string text = Log();
      const std::size_t at = text.find(accepting);
      const std::size_t end = text.find('\n', at);
      if (at != std::string::npos && end != std::string::npos) {
        port_ = std::atoi(text.c_str() + text.rfind(':', end) + 1);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~Server() {
    for (const pid_t p : {pid_, successor_}) {
      if (p > 0) ::kill(p, SIGKILL);
    }
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    fs::remove_all(dir_);
  }
  std::string Log() const { return readFile(dir_ / "log"); }
  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // After SIGHUP: the new process, once it is named in the log; 0 if never.
  pid_t Successor() {
    const std::string started = "Restart: new process ";
    for (int i = 0; i < 60000 && successor_ == 0; ++i) {
      const std::string text = Log();
      const std::size_t at = text.find(started);
      if (at != std::string::npos) successor_ = std::atoi(text.c_str() + at + started.size());
      if (successor_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return successor_;
  }
  // The process that serves now, after restarts (it is killed at the end).
  void Adopt(pid_t serving) {
    OldGone();
    successor_ = serving;
  }
  // Whether the old process has ended, reaping it.
  bool OldGone() {
    if (pid_ <= 0) return true;
    if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1, successor_ = 0;
  int port_ = 0;
};

// One player's socket.
struct Player {
  int fd = -1;
  std::string in;
  Clock::time_point sent{};
  bool waiting = false;
  int asked = 0;
  std::string answer;  // what the command in flight is answered with
};

int connectTo(int port) {
  const int fd = bench::ConnectLoopback(static_cast<std::uint16_t>(port));
  const int one = 1;
  if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Reads until `text` has come; false if the connection ends first.
bool readUntil(Player& p, std::string_view text) {
  while (p.in.find(text) == std::string::npos) {
    char buf[8192];
    const ssize_t n = ::recv(p.fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    p.in.append(buf, static_cast<std::size_t>(n));
  }
  p.in.clear();
  return true;
}

bool say(Player& p, const std::string& line, std::string_view until = promptEnd) {
  const std::string out = line + "\n";
  return ::send(p.fd, out.data(), out.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(out.size()) &&
         readUntil(p, until);
}

// A new account and character, in the game.
bool enter(Player& p, int port, int n) {
  p.fd = connectTo(port);
  if (p.fd < 0 || !readUntil(p, promptEnd)) return false;
  std::string name = "Player";
  for (int k = n; k > 0 || name.size() == 6; k /= 26)
    name.push_back(static_cast<char>('a' + k % 26));
  for (const std::string& line : {std::string(), "id" + std::to_string(n), std::string("pw"),
                                  std::string("pw"), name, std::string("m")}) {
    if (!say(p, line)) return false;
  }
  // The menu's prompt first, then the room's.
  return say(p, "1", "H:");
}

std::vector<Player> enterAll(int port, int count) {
  std::vector<Player> players(static_cast<std::size_t>(count));
  std::atomic<int> next{0}, failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      for (int i = next++; i < count; i = next++) {
        if (!enter(players[static_cast<std::size_t>(i)], port, i)) ++failed;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  if (failed > 0) players.clear();
  return players;
}

// Every player sends its command once a second (spread over the second) for `length`; answers the
// longest round trip of a command sent after `from` and the commands never answered.
struct Trips {
  double longestMs = 0;
  int unanswered = 0;
  int disconnected = 0;
};

template <typename During>
Trips play(std::vector<Player>& players, std::chrono::milliseconds length, During during) {
  const auto start = Clock::now();
  const auto end = start + length;
  const std::size_t n = players.size();
  std::vector<Clock::time_point> due(n);
  for (std::size_t i = 0; i < n; ++i) due[i] = start + std::chrono::microseconds(1'000'000 * i / n);
  std::vector<pollfd> fds(n);
  Trips trips;
  while (Clock::now() < end + std::chrono::seconds(5)) {
    const auto now = Clock::now();
    bool anyWaiting = false;
    for (std::size_t i = 0; i < n; ++i) {
      Player& p = players[i];
      if (!p.waiting && p.fd >= 0 && now < end && now >= due[i]) {
        ++p.asked;
        const std::string line = "get zz" + std::to_string(p.asked) + "\n";
        p.answer = "'ZZ" + std::to_string(p.asked) + "'";
        ::send(p.fd, line.data(), line.size(), MSG_NOSIGNAL);
        p.sent = now;
        p.waiting = true;
        due[i] += std::chrono::seconds(1);
      }
      anyWaiting = anyWaiting || p.waiting;
      fds[i] = {p.fd, POLLIN, 0};
    }
    if (now >= end && !anyWaiting) break;
    during();
    if (::poll(fds.data(), n, 1) <= 0) continue;
    for (std::size_t i = 0; i < n; ++i) {
      if ((fds[i].revents & POLLIN) == 0) continue;
      Player& p = players[i];
      char buf[65536];
      const ssize_t got = ::recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (got == 0 && p.fd >= 0) {
        ++trips.disconnected;
        p.waiting = false;
        ::close(p.fd);
        p.fd = -1;
      }
      if (got <= 0) continue;
      p.in.append(buf, static_cast<std::size_t>(got));
      if (p.waiting && p.in.find(p.answer) != std::string::npos) {
        p.waiting = false;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - p.sent).count();
        trips.longestMs = std::max(trips.longestMs, ms);
      }
      // Only the tail can hold the start of an answer still coming.
      if (!p.waiting || p.in.size() > 4096) p.in.erase(0, p.in.size() > 64 ? p.in.size() - 64 : 0);
    }
  }
  for (Player& p : players) trips.unanswered += p.waiting ? 1 : 0;
  return trips;
}

void raiseFileLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void BM_Steady(benchmark::State& state) {
  raiseFileLimit();
  for (auto _ : state) {
    Server server(state.range(1));
    std::vector<Player> players = enterAll(server.Port(), static_cast<int>(state.range(0)));
    if (players.empty()) return state.SkipWithError("players could not enter");
    const Trips trips = play(players, std::chrono::seconds(3), [] {});
    state.counters["longest_ms"] = trips.longestMs;
    state.counters["unanswered"] = trips.unanswered;
    for (Player& p : players) ::close(p.fd);
  }
}

void BM_Restart(benchmark::State& state) {
  raiseFileLimit();
  for (auto _ : state) {
    Server server(state.range(1));
    std::vector<Player> players = enterAll(server.Port(), static_cast<int>(state.range(0)));
    if (players.empty()) return state.SkipWithError("players could not enter");
    // A large world takes the new process seconds to load before it is ready.
    const auto playing = std::chrono::seconds(state.range(1) > 0 ? 30 : 4);
    bool signalled = false;
    pid_t successor = 0;
    long peakKiB = 0;
    const auto start = Clock::now();
    const Trips trips = play(players, playing, [&] {
      if (!signalled && Clock::now() - start > std::chrono::seconds(1)) {
        signalled = true;
        ::kill(server.Pid(), SIGHUP);
        successor = server.Successor();
      }
      if (signalled && !server.OldGone()) {
        peakKiB = std::max(peakKiB, residentKiB(server.Pid()) + residentKiB(successor));
      }
    });
    if (server.Log().find("Restart: handed over") == std::string::npos) {
      return state.SkipWithError("the restart did not hand over");
    }
    // The old process's own account of its steps.
    const std::string log = server.Log();
    const std::string steps = "connections paused in ";
    const std::size_t at = log.find(steps);
    if (at != std::string::npos) {
      int pausedMs = 0, savedMs = 0, drainedMs = 0;
      std::sscanf(log.c_str() + at, "connections paused in %d ms, saved in %d ms, drained in %d ms",
                  &pausedMs, &savedMs, &drainedMs);
      state.counters["save_ms"] = savedMs;
      state.counters["pause_ms"] = pausedMs;
      state.counters["drain_ms"] = drainedMs;
    }
    const std::string sent = "sent and taken over in ";
    if (const std::size_t s = log.find(sent); s != std::string::npos) {
      state.counters["take_ms"] = std::atoi(log.c_str() + s + sent.size());
    }
    state.counters["longest_ms"] = trips.longestMs;
    state.counters["unanswered"] = trips.unanswered;
    state.counters["both_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    for (Player& p : players) ::close(p.fd);
  }
}

// Restarts `restarts` times in a row under the load of `players`, each once the last has
// handed over: every connection must survive every one.
void BM_RestartLoop(benchmark::State& state) {
  raiseFileLimit();
  const int restarts = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Server server;
    std::vector<Player> players = enterAll(server.Port(), static_cast<int>(state.range(0)));
    if (players.empty()) return state.SkipWithError("players could not enter");
    pid_t serving = server.Pid();
    int sent = 0, handed = 0;
    auto looked = Clock::now();
    const Trips trips = play(players, std::chrono::seconds(1 + restarts), [&] {
      if (Clock::now() - looked < std::chrono::milliseconds(50)) return;
      looked = Clock::now();
      const std::string log = server.Log();
      int n = 0;
      for (std::size_t at = log.find("Restart: handed over"); at != std::string::npos;
           at = log.find("Restart: handed over", at + 1)) {
        ++n;
      }
      if (n > handed) {
        handed = n;
        const std::string started = "Restart: new process ";
        serving = std::atoi(log.c_str() + log.rfind(started) + started.size());
        server.Adopt(serving);
      }
      if (sent == handed && sent < restarts && log.find("Restart abandoned") == std::string::npos) {
        ::kill(serving, SIGHUP);
        ++sent;
      }
    });
    state.counters["restarts"] = handed;
    state.counters["longest_ms"] = trips.longestMs;
    state.counters["unanswered"] = trips.unanswered;
    state.counters["disconnected"] = trips.disconnected;
    for (Player& p : players) ::close(p.fd);
  }
}

BENCHMARK(BM_RestartLoop)->Args({200, 20})->Iterations(1)->Unit(benchmark::kSecond);
// Players, and the locations of a generated world (0: the shipped world).
void worlds(benchmark::internal::Benchmark* b) {
  b->Args({100, 0})->Args({1000, 0})->Args({5000, 0})->Args({1000, 100000});
  b->Iterations(1)->Unit(benchmark::kSecond);
}
BENCHMARK(BM_Steady)->Apply(worlds);
BENCHMARK(BM_Restart)->Apply(worlds);

}  // namespace

BENCHMARK_MAIN();
