#pragma once
// What the tests of the connections share: a peer on a real socket that writes raw bytes and
// collects what arrives, and a server listening on 127.0.0.1 with a port of its own over a
// small world with one start location, where Alice (a player without a connection) stands.
//
// Waiting is bounded by a generous hang guard only: no test depends on how fast anything is.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attr/start.h"
#include "comms/listener.h"
#include "comms/server_tuning.h"
#include "config/config.h"
#include "config/testing.h"
#include "harness/world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace comms::fixture {

using namespace std::chrono_literals;

// How long anything may take before a test gives up on it.
inline constexpr std::chrono::seconds hangGuard{60};

inline constexpr std::string_view prompt = "\033[35m>";
inline constexpr std::string_view bye = "\033[33m\r\nBye bye...\r\n\r\n\033[0m";
// What a telnet connection offers first: WILL EOR, DO NAWS, DO TTYPE, WILL MSSP, WILL MCCP2,
// WILL GMCP.
inline constexpr std::string_view telnetOffers =
    "\xFF\xFB\x19\xFF\xFD\x1F\xFF\xFD\x18\xFF\xFB\x46\xFF\xFB\x56\xFF\xFB\xC9";
inline constexpr std::string_view accountPrompt =
    "Enter your account ID or just press enter to create a new account, enter QUIT to\r\n"
    "leave the server:";

// One end of a TCP connection to the server, driven byte by byte.
class Peer {
 public:
  // Connects to 127.0.0.1:`port`; a `receiveBuffer` above zero shrinks the socket's receive
  // buffer first, so that a peer that stops reading stalls the server soon.
  explicit Peer(std::uint16_t port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (receiveBuffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connection is made without waiting in connect: a connect that waits looks again once
    // the handshake is over, and had this thread been slow to run by then, a server that
    // answers and resets at once (a refusal) would have made it fail and drop the answer.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
        errno == EINPROGRESS) {
      pollfd p{fd_, POLLOUT, 0};
      const auto deadline = std::chrono::steady_clock::now() + hangGuard;
      while (::poll(&p, 1, 100) == 0 && std::chrono::steady_clock::now() < deadline) {
      }
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
      // Reset after it was made (the answer still to be read), it was made all the same.
      connected_ = p.revents != 0 && (error == 0 || error == ECONNRESET || error == EPIPE);
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len);
    port_ = ntohs(local.sin_port);
  }
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Connected() const { return connected_; }
  // The socket, for tests that drive it themselves.
  int Fd() const { return fd_; }
  // This end's port, which the server sees as the client's.
  std::uint16_t LocalPort() const { return port_; }

  // Writes all of `bytes`; false once the connection is gone.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until what arrived since the last Take holds `text` (at `from` or after); false if
  // the connection ends or the hang guard passes first.
  bool ReadUntil(std::string_view text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + hangGuard;
    while (received_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !pump()) {
        return received_.find(text, from) != std::string::npos;
      }
    }
    return true;
  }
  // Reads until the server closes the connection (or the hang guard passes); true if it did.
  bool ReadToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + hangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!pump()) return true;
    }
    return false;
  }
  // What arrived since the last Take.
  std::string Take() { return std::exchange(received_, {}); }
  const std::string& Received() const { return received_; }

  // Sends a line and answers what arrived up to and including the next prompt that follows.
  std::string Say(std::string_view line, std::string_view until = prompt) {
    Take();
    Send(std::string(line) + "\n");
    ReadUntil(until);
    return Take();
  }

  // Sends a line and reads until `text` has arrived; false if it does not.
  bool Ask(std::string_view line, std::string_view text) {
    Take();
    return Send(std::string(line) + "\n") && ReadUntil(text);
  }

  // Shuts down the sending side only: the server sees the end of the input.
  void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }
  // Drops the connection with a reset instead of an orderly close.
  void Reset() {
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    Close();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Waits for bytes and appends them; false at the end of the connection.
  bool pump() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 100) < 0) return false;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    received_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::uint16_t port_ = 0;
  std::string received_;
};

// Waits until `log` holds a message for which `match` is true; false after the hang guard.
template <typename Match>
bool WaitForLogMatching(const testing_support::LogCapture& log, Match match) {
  const auto deadline = std::chrono::steady_clock::now() + hangGuard;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& m : log.Messages()) {
      if (match(m)) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}
inline bool WaitForLog(const testing_support::LogCapture& log, const std::string& message) {
  return WaitForLogMatching(log, [&](const std::string& m) { return m == message; });
}

// Waits until `done` holds; false after the hang guard.
template <typename Done>
bool Eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + hangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class ServerTest : public ::testing::Test {
 protected:
  ServerTest() {
    config::ResetDefaults();
    // These tests send lines as fast as they like; the input pace has tests of its own.
    config::Server.CommandRate = 0;
    config::Server.DataDir = dir.Path().string();
    config::Server.Greeting = "Hello there.";
    std::filesystem::create_directories(dir.Path() / "players");
    green->Add(attr::NewStart());
  }
  ~ServerTest() override {
    server.reset();
    config::ResetDefaults();
  }

  // Starts the server on 127.0.0.1 and a port of its own, tuned with `tuning`.
  comms::Server& Start(ServerTuning tuning = {}) {
    server = std::make_unique<comms::Server>(ServerOptions{"127.0.0.1", "0"}, tuning);
    EXPECT_TRUE(server->Listening());
    return *server;
  }
  std::uint16_t Port() const { return server->Port(); }

  std::unique_ptr<Peer> Connect(int receiveBuffer = 0) {
    auto p = std::make_unique<Peer>(Port(), receiveBuffer);
    EXPECT_TRUE(p->Connected());
    EXPECT_TRUE(p->ReadUntil(prompt)) << p->Received();
    p->Take();
    return p;
  }
  // A new account with a character called `name`, in the game at the green; `first` is sent
  // before the first line (telnet negotiation), and each answer is read up to `until`.
  std::unique_ptr<Peer> Enter(const std::string& name, int receiveBuffer = 0,
                              std::string_view first = {}, std::string_view until = prompt) {
    auto p = Connect(receiveBuffer);
    p->Send(first);
    const std::string id = "account of " + name;
    const std::string password = "password of " + name;
    for (const std::string& line : {std::string(), id, password, password, name}) {
      p->Say(line, until);
    }
    EXPECT_NE(p->Say("m", until).find("Welcome " + name + "!"), std::string::npos);
    const std::string entered = p->Say("1", until);
    EXPECT_NE(entered.find("The village green"), std::string::npos) << entered;
    return p;
  }

  testing_support::LogCapture log;
  testing_support::TempDir dir;
  harness::World world;
  attr::ThingPtr green = world.Location("The village green", "Grass.");
  attr::ThingPtr alice = world.Player("Alice", green, {"ALICE"});
  std::unique_ptr<comms::Server> server;
};

}  // namespace comms::fixture
