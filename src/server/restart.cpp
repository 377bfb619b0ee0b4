#include "server/restart.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "config/config.h"
#include "help/topics.h"
#include "log/log.h"
#include "zones/world.h"

extern char** environ;

namespace server {
namespace {

namespace handover = comms::handover;

// The environment variable that gives a restart's new process its socket to the old one, and
// the descriptor the socket has there.
constexpr std::string_view socketVariable = "BRENMOR_HANDOVER_FD";
constexpr int childSocket = 3;
// How long a new process may take to say it is ready.
constexpr std::chrono::seconds readyLimit{60};
// How long a new process told to give up may take to end before it is killed.
constexpr std::chrono::seconds endLimit{5};

std::string& program() {
  static std::string* const path = new std::string;
  return *path;
}

std::vector<std::string>& arguments() {
  static auto* const args = new std::vector<std::string>;
  return *args;
}

sigset_t restartSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  return set;
}

// How a new process ended, once it has.
std::string endOf(int status) {
  if (WIFEXITED(status))
    return fmt::format("the new process exited with status {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return fmt::format("the new process was killed by signal {}", WTERMSIG(status));
  return "the new process ended";
}

// Waits up to `limit` for `child` to end; kills it if it has not. Its exit status.
int reap(pid_t child, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return status;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    ::usleep(10 * 1000);
  }
}

// Starts the program again with `socket` as its descriptor 3 and nothing else of ours open.
std::optional<pid_t> spawn(int socket) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, socket, childSocket);
  // The connections' and listeners' sockets are not the new process's until handed over.
  posix_spawn_file_actions_addclosefrom_np(&actions, childSocket + 1);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with(std::string(socketVariable) + "=")) env.emplace_back(*e);
  }
  env.push_back(fmt::format("{}={}", socketVariable, childSocket));
  std::vector<char*> argv, envp;
  argv.push_back(program().data());
  for (std::string& a : arguments()) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  const int failed =
      posix_spawn(&child, program().c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return std::nullopt;
  return child;
}

}  // namespace

void BlockRestartSignal() {
  const sigset_t hup = restartSignal();
  pthread_sigmask(SIG_BLOCK, &hup, nullptr);
}

void RememberProgram(int argc, char** argv) {
  // The file the process runs, as found now: a later `make build` replaces it there.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    program() = self.string();
  } else if (argc > 0) {
    program() = std::filesystem::absolute(argv[0], ec).string();
  }
  for (int i = 1; i < argc; ++i) arguments().emplace_back(argv[i]);
}

int TakeHandOverSocket() {
  const char* value = std::getenv(std::string(socketVariable).c_str());
  if (value == nullptr) return -1;
  const bool ours = std::string_view(value) == std::to_string(childSocket);
  ::unsetenv(std::string(socketVariable).c_str());
  // Only the descriptor a restart gives, and only if it is the kind of socket it makes.
  int type = 0;
  socklen_t length = sizeof type;
  if (!ours || ::getsockopt(childSocket, SOL_SOCKET, SO_TYPE, &type, &length) != 0 ||
      type != SOCK_SEQPACKET) {
    logging::Printf("Ignoring {}: not a restart's socket", socketVariable);
    return -1;
  }
  ::fcntl(childSocket, F_SETFD, FD_CLOEXEC);
  return childSocket;
}

bool SayReady(int socket, std::size_t problems) {
  if (problems == 0) return handover::Send(socket, handover::Kind::ready);
  const std::string why = fmt::format("the world has {} problem{} (zonecheck lists them)", problems,
                                      problems == 1 ? "" : "s");
  handover::Send(socket, handover::Kind::notReady, why);
  return false;
}

std::size_t LoadCountingProblems() {
  std::size_t problems = 0;
  logging::Sink before;
  before = logging::SetSink([&problems, &before](std::string_view line, std::size_t prefix) {
    std::string_view message = line.substr(prefix);
    if (message.ends_with('\n')) message.remove_suffix(1);
    if (zones::IsProblem(message)) ++problems;
    if (before) {
      before(line, prefix);
    } else {
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
  });
  zones::Load();
  logging::SetSink(before);
  help::Load();
  // The help loader counts its own problems; they were logged just now, so this count is quiet.
  const logging::Sink kept = logging::SetSink([](std::string_view, std::size_t) {});
  problems += help::LoadFrom(config::Server.DataDir).problems;
  logging::SetSink(kept);
  return problems;
}

Supervisor::Supervisor(comms::Server& server) : server_(server) {
  const sigset_t hup = restartSignal();
  signals_ = handover::Fd(::signalfd(-1, &hup, SFD_CLOEXEC));
  stop_ = handover::Fd(::eventfd(0, EFD_CLOEXEC));
  if (!signals_ || !stop_) {
    logging::Printf("Restart unavailable: {}", std::strerror(errno));
    return;
  }
  thread_ = std::thread([this] { run(); });
}

Supervisor::~Supervisor() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  if (::write(stop_.Get(), &one, sizeof one) < 0) {
    // Nothing else to tell the thread with; it ends with the process.
  }
  thread_.join();
}

void Supervisor::run() {
  for (;;) {
    pollfd p[2] = {{signals_.Get(), POLLIN, 0}, {stop_.Get(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if ((p[1].revents & POLLIN) != 0) return;
    if ((p[0].revents & POLLIN) == 0) continue;
    signalfd_siginfo info{};
    if (::read(signals_.Get(), &info, sizeof info) != sizeof info) continue;
    logging::Printf("Restart: starting {}", program());
    const std::string why = attempt();
    if (why.empty()) {
      logging::Printf("Restart: handed over; this process ends");
      std::fflush(nullptr);
      std::_Exit(0);
    }
    logging::Printf("Restart abandoned: {}", why);
    if (why == "the server is stopping") return;
  }
}

std::string Supervisor::attempt() {
  std::optional<std::pair<handover::Fd, handover::Fd>> pair = handover::SocketPair();
  if (!pair) return fmt::format("no socket for the new process: {}", std::strerror(errno));
  const std::optional<pid_t> child = spawn(pair->second.Get());
  pair->second = handover::Fd();
  if (!child) return fmt::format("the new process could not be started: {}", program());
  logging::Printf("Restart: new process {}", *child);
  const int socket = pair->first.Get();

  const auto deadline = std::chrono::steady_clock::now() + readyLimit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(*child, SIGKILL);
      reap(*child, endLimit);
      return fmt::format("the new process was not ready within {} s", readyLimit.count());
    }
    pollfd p[3] = {{socket, POLLIN, 0}, {signals_.Get(), POLLIN, 0}, {stop_.Get(), POLLIN, 0}};
    if (::poll(p, 3, static_cast<int>(left.count())) < 0) continue;
    if ((p[2].revents & POLLIN) != 0) {
      handover::Send(socket, handover::Kind::abandon);
      reap(*child, endLimit);
      return "the server is stopping";
    }
    if ((p[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (::read(signals_.Get(), &info, sizeof info) == sizeof info) {
        logging::Printf("Restart already under way: SIGHUP ignored");
      }
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    std::string why;
    std::optional<handover::Message> m = handover::Receive(socket, 0, why);
    if (m.has_value() && m->kind == handover::Kind::ready) break;
    if (m.has_value() && m->kind == handover::Kind::notReady) {
      // Its own lines are logged by now; its end comes before the line that says why.
      reap(*child, endLimit);
      return m->payload;
    }
    if (m.has_value()) {
      handover::Send(socket, handover::Kind::abandon);
      reap(*child, endLimit);
      return "the new process answered out of turn";
    }
    return endOf(reap(*child, endLimit));
  }

  const std::string why = server_.HandOver(socket);
  if (why.empty()) return why;
  // The new process may already hold connections that this one serves again: it must not
  // serve them too, not even for the moment a clean exit would take.
  ::kill(*child, SIGKILL);
  reap(*child, endLimit);
  // SIGHUPs that came during the hand-over are not kept for later.
  signalfd_siginfo info{};
  pollfd p{signals_.Get(), POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && ::read(signals_.Get(), &info, sizeof info) == sizeof info) {
    logging::Printf("Restart already under way: SIGHUP ignored");
  }
  return why;
}

}  // namespace server
