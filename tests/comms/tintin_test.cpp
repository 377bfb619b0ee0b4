// The real server and a real MUD client: TinTin++ in a detached tmux session connects with
// telnet on, creates an account, enters the game, looks, quits and leaves, all driven by its
// own triggers. What it displayed is its session log.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include "comms/spawn_server.h"
#include "comms/tls_peer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr auto hangGuard = 60s;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits until `done` holds; false after the hang guard.
template <typename Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + hangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The built server on a copy of the shipped world, listening on a port of its own choosing,
// its log in a file.
class ServerProcess {
 public:
  explicit ServerProcess(const fs::path& dir) : log_(dir / "server.log") {
    pid_ = comms::fixture::SpawnServer(fs::path(BRENMOR_BIN) / "brenmor", dir, log_);
  }
  ~ServerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  // The port from "Accepting connections on: host:port" (for `tls`, "Accepting TLS
  // connections on: host:port"); 0 if it never comes.
  int Port(bool tls = false) const {
    const std::string accepting =
        tls ? "Accepting TLS connections on: " : "Accepting connections on: ";
    std::string log;
    std::size_t at = std::string::npos;
    eventually([&] {
      log = Log();
      at = log.find(accepting);
      return at != std::string::npos && log.find('\n', at) != std::string::npos;
    });
    if (at == std::string::npos) return 0;
    const std::size_t end = log.find('\n', at);
    const std::size_t colon = log.rfind(':', end);
    return std::atoi(log.substr(colon + 1, end - colon - 1).c_str());
  }
  std::string Log() const { return readFile(log_); }

  // Stops the server with SIGTERM; its exit status, or -1.
  int Stop() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
};

// TinTin++ plays: over the plain port, or with `tls` over the TLS port (#ssl); with `gmcp` it
// agrees to GMCP, asks for Room.Info, logs each one it receives and, driven by them, walks
// east (or up, when someone blocks the way) instead of looking.
void play(bool tls, bool gmcp = false) {
  testing_support::TempDir dir;
  fs::copy(fs::path(BRENMOR_SHIPPED_DATA) / "zones", dir.Path() / "zones",
           fs::copy_options::recursive);
  fs::create_directories(dir.Path() / "players");
  std::string config = readFile(fs::path(BRENMOR_SHIPPED_DATA) / "config.kvz");
  // The shipped configuration speaks telnet; only the port is changed, to any free one.
  ASSERT_THAT(config, HasSubstr("\nServer.Telnet: true\n"));
  const std::size_t portLine = config.find("\nServer.Port: ");
  ASSERT_NE(portLine, std::string::npos);
  config.replace(portLine, config.find('\n', portLine + 1) - portLine, "\nServer.Port: 0");
  const std::size_t webLine = config.find("\nServer.WebPort: ");
  ASSERT_NE(webLine, std::string::npos);
  config.replace(webLine, config.find('\n', webLine + 1) - webLine, "\nServer.WebPort: 0");
  if (tls) {
    const std::size_t tlsLine = config.find("\nServer.TLSPort:");
    ASSERT_NE(tlsLine, std::string::npos);
    config.replace(tlsLine, config.find('\n', tlsLine + 1) - tlsLine, "\nServer.TLSPort: 0");
    ASSERT_TRUE(
        comms::tls_peer::MakePair(dir.Path() / "tls" / "cert.pem", dir.Path() / "tls" / "key.pem"));
  }
  dir.Write("config.kvz", config);

  ServerProcess server(dir.Path());
  const int port = server.Port(tls);
  ASSERT_NE(port, 0) << server.Log();

  const fs::path session = dir.Path() / "session.log";
  const fs::path events = dir.Path() / "events.log";
  const fs::path rooms = dir.Path() / "rooms.log";
  const std::string gmcpScript =
      "#variable {TELNET} {{IAC}{\\xFF}{DO}{\\xFD}{SB}{\\xFA}{SE}{\\xF0}{GMCP}{\\xC9}}\n"
      "#event {IAC WILL GMCP} {#send {$TELNET[IAC]$TELNET[DO]$TELNET[GMCP]\\};"
      "#send {$TELNET[IAC]$TELNET[SB]$TELNET[GMCP]Core.Supports.Set [\"Room 1\"]"
      "$TELNET[IAC]$TELNET[SE]\\}}\n"
      "#event {IAC SB GMCP Room.Info IAC SE} {#line log " +
      rooms.string() +
      " {%1}; #if {$step == 1} {#var step 2; #send {e}} "
      "{#if {$step == 2} {#var step 3; #send {quit}}}}\n"
      "#action {^You cannot go} {#send {u}}\n";
  const std::string lookScript =
      "#action {^You can see} {#if {$step == 1} {#var step 2; #send {look}} "
      "{#if {$step == 2} {#var step 3; #send {quit}}}}\n";
  const std::string password = "tintin secret pw";
  // Each step answers what the server shows; $step keeps the game part in order.
  dir.Write(
      "play.tin",
      "#config {log mode} {plain}\n" + (gmcp ? gmcpScript : std::string()) +
          "#var step 0\n"
          "#event {IAC WILL ECHO} {#line log " +
          events.string() +
          " {WILL ECHO}}\n"
          "#event {IAC WONT ECHO} {#line log " +
          events.string() +
          " {WONT ECHO}}\n"
          "#event {SESSION DISCONNECTED} {#end}\n"
          "#action {enter QUIT to} {#send {}}\n"
          "#action {Enter text to use for your new account ID} {#send {tintin account one}}\n"
          "#action {Enter a password to use} {#send {" +
          password +
          "}}\n"
          "#action {Enter your password again} {#send {" +
          password +
          "}}\n"
          "#action {Enter a name for your character} {#send {Tessa}}\n"
          "#action {to be male or female} {#send {f}}\n"
          "#action {Select an option:} {#if {$step == 0} {#var step 1; #send {1}} {#send {0}}}\n" +
          (gmcp ? std::string() : lookScript) + "#delay 50 {#end}\n" +
          std::string(tls ? "#ssl" : "#session") + " brenmor 127.0.0.1 " + std::to_string(port) +
          "\n"
          "#log overwrite " +
          session.string() + "\n");
  // A tmux server of this test's own, in a terminal 100 columns wide.
  const std::string tmux = "tmux -L brenmor-test-" + std::to_string(getpid()) + " ";
  const std::string start = tmux + "new-session -d -x 100 -y 50 'HOME=" + dir.Path().string() +
                            " /usr/games/tt++ -G " + (dir.Path() / "play.tin").string() + "'";
  ASSERT_EQ(std::system(start.c_str()), 0);
  const bool ended =
      eventually([&] { return std::system((tmux + "has-session 2>/dev/null").c_str()) != 0; });
  std::system((tmux + "kill-server 2>/dev/null").c_str());
  ASSERT_TRUE(ended) << readFile(session);

  const std::string seen = readFile(session);
  // A room's last line; the room moved to may have one exit ("The only exit you can see").
  const std::string roomEnd = gmcp ? "can see" : "You can see";
  const std::vector<std::string> order = {
      "enter QUIT to\nleave the server:",
      "Enter a password to use for your account ID",
      "Enter your password again to confirm",
      "Would you like Tessa to be male or female?",
      "You have been saved.",
      "Welcome Tessa!",
      "1. Enter game",
      roomEnd,  // entering
      roomEnd,  // LOOK, or the room moved to
      "You have been saved.\nYou leave this world behind.",
      "Select an option:",
      "Bye bye...",
  };
  std::size_t at = 0;
  for (const std::string& text : order) {
    const auto found = seen.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << text << "\nseen:\n" << seen;
    at = found + text.size();
  }
  // Folded to the 100 columns TinTin++ reported, not to 80.
  std::size_t widest = 0;
  std::istringstream lines(seen);
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  EXPECT_GT(widest, 80U);
  EXPECT_LE(widest, 100U);
  // Both password prompts hid the input, and nothing showed the password.
  EXPECT_EQ(readFile(events), "WILL ECHO\nWONT ECHO\nWILL ECHO\nWONT ECHO\n");
  EXPECT_THAT(seen, Not(HasSubstr(password)));

  EXPECT_EQ(server.Stop(), 0);
  const std::string log = server.Log();
  EXPECT_THAT(log, HasSubstr("] New account created: "));
  EXPECT_THAT(log, HasSubstr("Server stopped: 0 players saved\n"));
  // It told its name when asked (TTYPE), and the name was logged without the address.
  EXPECT_THAT(log, HasSubstr("] client: TINTIN++\n"));
  EXPECT_THAT(log, Not(HasSubstr("127.0.0.1:" + std::to_string(port) + "->")));
  EXPECT_THAT(log, Not(HasSubstr("TLS handshake")));
  if (!gmcp) return;
  // Room.Info of the start, then of the room east of it, each parsed back.
  using nlohmann::json;
  std::vector<json> infos;
  std::istringstream received(readFile(rooms));
  // Each line as TinTin++ gives it: "Room.Info <json>".
  for (std::string line; std::getline(received, line);) {
    EXPECT_TRUE(line.starts_with("Room.Info ")) << line;
    infos.push_back(nlohmann::json::parse(line.substr(line.find(' ') + 1), nullptr, false));
  }
  ASSERT_EQ(infos.size(), 2U) << readFile(rooms);
  const std::set<std::string> starts = {"CLEARING", "GREEN", "COMMON_ROOM"};
  ASSERT_TRUE(infos[0].is_object() && starts.contains(infos[0].value("num", "")))
      << readFile(rooms);
  ASSERT_TRUE(infos[1].is_object() && infos[1]["num"].is_string()) << readFile(rooms);
  // Each carries the reference of the zone the location was loaded from.
  const std::map<std::string, std::string> zoneOfStart = {
      {"CLEARING", "ASHGROVE"}, {"GREEN", "HOLLIN"}, {"COMMON_ROOM", "HOLLIN"}};
  EXPECT_EQ(infos[0].value("zone", ""), zoneOfStart.at(infos[0].value("num", "")));
  EXPECT_TRUE(infos[1]["zone"].is_string()) << readFile(rooms);
  const json& exits = infos[0]["exits"];
  EXPECT_TRUE(infos[1]["num"] == exits.value("e", "") || infos[1]["num"] == exits.value("u", ""))
      << readFile(rooms);
  EXPECT_TRUE(infos[1]["name"].is_string());
}

TEST(TinTinTest, ATelnetPlayerCreatesAnAccountLooksAndQuits) {
  if (!installed("tmux") || !installed("/usr/games/tt++")) GTEST_SKIP() << "tmux or tt++ missing";
  play(false);
}

TEST(TinTinTest, WithGmcpItReceivesRoomInfoAfterAMove) {
  if (!installed("tmux") || !installed("/usr/games/tt++")) GTEST_SKIP() << "tmux or tt++ missing";
  play(false, true);
}

TEST(TinTinTest, OverTlsTheSamePlayerCreatesAnAccountLooksAndQuits) {
  if (!installed("tmux") || !installed("/usr/games/tt++")) GTEST_SKIP() << "tmux or tt++ missing";
  play(true);
}

}  // namespace
