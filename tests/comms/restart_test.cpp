// The restart with the built server: SIGHUP starts the program again and every connection
// carries on in the new process where it stood; a broken world or a program that does not start
// changes nothing for anyone.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "comms/fixture.h"
#include "comms/spawn_server.h"
#include "comms/tls_peer.h"
#include "comms/web_peer.h"
#include "support/temp_dir.h"

namespace comms {
namespace {

namespace fs = std::filesystem;
using fixture::Eventually;
using fixture::Peer;
using fixture::prompt;

constexpr std::string_view shimmer = "The world shimmers and settles.";
constexpr std::string_view startAgain = "The server restarted; please start again.";
// Telnet: DO EOR, WILL NAWS, and a window 100 columns wide.
constexpr std::string_view eorAndWidth{
    "\xFF\xFD\x19\xFF\xFB\x1F\xFF\xFA\x1F\x00\x64\x00\x28\xFF\xF0", 15};
constexpr std::string_view telnetEOR = "\xFF\xEF";
// DO GMCP, and the client supports Room.
constexpr std::string_view gmcpRoom =
    "\xFF\xFD\xC9\xFF\xFA\xC9"
    "Core.Supports.Set [\"Room 1\"]\xFF\xF0";

constexpr std::string_view world =
    "Ref: TEST\nZone: Test Vale\n%%\n"
    "Ref: GREEN\nName: The green\nExits: N→ROAD\nStart:\n\nA patch of grass.\n%%\n"
    "Ref: ROAD\nName: The road\nExits: S→GREEN\nInventory: PEBBLE\n\nA dusty road.\n%%\n"
    "Ref: PEBBLE\nName: a pebble\nAlias: PEBBLE\n\nA small round pebble.\n";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool alive(pid_t pid) {
  return ::kill(pid, 0) == 0;
}

// The built server, run from a copy of its program in the data directory (so that a test may
// replace it), its log in a file there.
class ServerProcess {
 public:
  explicit ServerProcess(const fs::path& dir) : dir_(dir), log_(dir / "server.log") {
    fs::copy_file(fs::path(BRENMOR_BIN) / "brenmor", program(),
                  fs::copy_options::overwrite_existing);
    pid_ = fixture::SpawnServer(program(), dir, log_);
  }
  ~ServerProcess() {
    for (const pid_t p : {pid_, successor_}) {
      if (p > 0) ::kill(p, SIGKILL);
    }
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  fs::path program() const { return dir_ / "brenmor"; }
  // Puts `script` in the program's place, as a new file (as a build does).
  void ReplaceProgram(const std::string& script) const {
    const fs::path next = dir_ / "brenmor.next";
    std::ofstream(next) << script;
    fs::permissions(next, fs::perms::owner_all);
    fs::rename(next, program());
  }

  std::string Log() const { return readFile(log_); }
  bool WaitForLog(const std::string& text, std::size_t after = 0) const {
    return Eventually([&] { return Log().find(text, after) != std::string::npos; });
  }
  // The port of the plain listener, or of the one of `kind` ("TLS ", "web ").
  int Port(std::string_view kind = {}) const {
    const std::string accepting = "Accepting " + std::string(kind) + "connections on: ";
    if (!WaitForLog(accepting)) return 0;
    const std::string log = Log();
    const std::size_t end = log.find('\n', log.find(accepting));
    const std::size_t colon = log.rfind(':', end);
    return std::atoi(log.substr(colon + 1).c_str());
  }

  void Signal(int sig) const {
    const pid_t serving = successor_ > 0 ? successor_ : pid_;
    ASSERT_GT(serving, 0);  // never a group or every process
    ::kill(serving, sig);
  }
  // After a restart that succeeded: the exit status of the process that served (-1 when it
  // was not our child); the new one serves on.
  int HandedOver() {
    int status = -1;
    if (pid_ > 0) {
      waitpid(pid_, &status, 0);
      pid_ = -1;
      status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      const pid_t old = successor_;
      EXPECT_TRUE(Eventually([&] { return !alive(old); }));
    }
    const std::string log = Log();
    const std::string started = "Restart: new process ";
    const std::size_t at = log.rfind(started);
    if (at != std::string::npos) successor_ = std::atoi(log.c_str() + at + started.size());
    EXPECT_GT(successor_, 0) << log;
    return status;
  }
  // Stops whichever process serves with SIGTERM and waits until it has gone.
  void Stop() {
    Signal(SIGTERM);
    if (pid_ > 0) {
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (successor_ > 0) {
      EXPECT_TRUE(Eventually([&] { return !alive(successor_); }));
      successor_ = -1;
    }
  }

 private:
  fs::path dir_, log_;
  pid_t pid_ = -1;
  pid_t successor_ = -1;  // not our child: the first process started it
};

class RestartTest : public ::testing::Test {
 protected:
  RestartTest() {
    dir.Write("config.kvz",
              "Server.Port: 0\nServer.Telnet: true\nServer.CommandRate: 0\nStats.Rate: 0\n"
              "Debug.AllowRestart: true\nServer.TLSPort: 0\nServer.WebPort: 0\n\n"
              "Welcome to the test vale\n%%\n");
    dir.Write("zones/test.kvz", world);
    fs::create_directory(dir.Path() / "players");
    fs::create_directory(dir.Path() / "tls");
    EXPECT_TRUE(
        tls_peer::MakePair(dir.Path() / "tls" / "cert.pem", dir.Path() / "tls" / "key.pem"));
    server = std::make_unique<ServerProcess>(dir.Path());
    port = static_cast<std::uint16_t>(server->Port());
    tlsPort = static_cast<std::uint16_t>(server->Port("TLS "));
    webPort = static_cast<std::uint16_t>(server->Port("web "));
  }

  std::unique_ptr<Peer> Connect(std::string_view first = {}) {
    auto p = std::make_unique<Peer>(port);
    EXPECT_TRUE(p->Connected());
    if (!first.empty()) p->Send(first);
    EXPECT_TRUE(p->ReadUntil(prompt)) << p->Received();
    p->Take();
    return p;
  }
  // A new account with a character called `name`, in the menu.
  std::unique_ptr<Peer> Create(const std::string& name, std::string_view first = {}) {
    auto p = Connect(first);
    const std::string password = "password of " + name;
    for (const std::string& line :
         {std::string(), "account of " + name, password, password, name}) {
      p->Say(line);
    }
    EXPECT_NE(p->Say("f").find("Welcome " + name + "!"), std::string::npos);
    return p;
  }
  // The same, in the game on the road.
  std::unique_ptr<Peer> Enter(const std::string& name, std::string_view first = {}) {
    auto p = Create(name, first);
    EXPECT_NE(p->Say("1").find("The green"), std::string::npos);
    EXPECT_NE(p->Say("n").find("The road"), std::string::npos);
    return p;
  }

  testing_support::TempDir dir;
  std::unique_ptr<ServerProcess> server;
  std::uint16_t port = 0;
  std::uint16_t tlsPort = 0;
  std::uint16_t webPort = 0;
};

TEST_F(RestartTest, EveryoneCarriesOnWhereTheyStood) {
  std::vector<std::unique_ptr<Peer>> playing;
  // Fifty connections in all: 45 players in the game, a telnet client in it too, one in the
  // menu, one halfway through making an account, one over TLS and one over the web.
  for (int i = 0; i < 45; ++i) {
    playing.push_back(Enter("Player" + std::string{char('a' + i / 26), char('a' + i % 26)}));
    if (i == 0) {
      ASSERT_TRUE(playing.front()->Ask("get pebble", "You get the pebble."));
    }
  }
  auto telnet = Enter("Telly", std::string(eorAndWidth) + std::string(gmcpRoom));
  ASSERT_TRUE(telnet->Ask("look", "Room.Info {"));
  ASSERT_TRUE(telnet->ReadUntil(telnetEOR));
  auto menu = Create("Menno");
  auto half = Connect();
  half->Say("");
  half->Say("account of Halfway");  // the password is asked next
  tls_peer::TlsPeer secure(tlsPort);
  ASSERT_TRUE(secure.Connected());
  ASSERT_TRUE(secure.ReadUntil(prompt));
  web_peer::WebPeer web(webPort);
  ASSERT_TRUE(web.Open());
  EXPECT_THAT(web.UntilPrompt(), ::testing::HasSubstr("Welcome to the test vale"));
  // A line sent just before the signal runs in one process or the other, never in none.
  playing.back()->Send("say still here\n");
  // The new world keeps the road, but no start leads there any more: a hut is the road's only
  // way in, so players are found where they stood by the loader's index, not by a walk.
  dir.Write(
      "zones/test.kvz",
      "Ref: TEST\nZone: Test Vale\n%%\n"
      "Ref: GREEN\nName: The green\nExits:\nStart:\n\nA patch of grass.\n%%\n"
      "Ref: ROAD\nName: The road\nExits: S→GREEN E→HUT\nInventory: PEBBLE\n\nA dusty road.\n%%\n"
      "Ref: HUT\nName: The hut\nExits: W→ROAD\n\nA hut.\n%%\n"
      "Ref: PEBBLE\nName: a pebble\nAlias: PEBBLE\n\nA small round pebble.\n");

  server->Signal(SIGHUP);
  ASSERT_TRUE(server->WaitForLog("Restart: handed over")) << server->Log();
  EXPECT_EQ(server->HandedOver(), 0);

  for (auto& p : playing) {
    ASSERT_TRUE(p->ReadUntil(shimmer)) << p->Received() << server->Log();
    ASSERT_TRUE(p->ReadUntil("The road")) << p->Received();
  }
  EXPECT_TRUE(playing.front()->Ask("inventory", "a pebble"));
  EXPECT_TRUE(playing[1]->Ask("s", "The green"));
  EXPECT_TRUE(playing[2]->Ask("e", "The hut"));
  ASSERT_TRUE(telnet->ReadUntil(shimmer));
  // Prompts still end with EOR, lines fold at the width the client gave, and the GMCP the
  // client asked for still comes, with the zone from the new process's loader.
  EXPECT_TRUE(telnet->Ask("look", "\"zone\":\"TEST\"")) << telnet->Received();
  EXPECT_TRUE(telnet->ReadUntil(telnetEOR));
  telnet->Take();
  std::string words = "word";
  for (int i = 1; i < 16; ++i) words += " word";  // 79 characters: past 80 with "You say"
  EXPECT_TRUE(telnet->Ask("say " + words, words)) << telnet->Received();
  ASSERT_TRUE(menu->ReadUntil("Main Menu")) << menu->Received();
  EXPECT_TRUE(menu->Ask("1", "The green"));
  EXPECT_EQ(server->Log().find("Location gone"), std::string::npos);
  // A TLS session cannot move: told, then closed; the TLS port itself serves on.
  EXPECT_TRUE(secure.ReadUntil("The server is restarting; please reconnect.")) << secure.Received();
  EXPECT_TRUE(secure.ReadToEnd());
  tls_peer::TlsPeer again(tlsPort);
  ASSERT_TRUE(again.Connected());
  EXPECT_TRUE(again.ReadUntil("Welcome to the test vale"));
  // Nor can a WebSocket; the web port, handed over, serves on in the new process.
  EXPECT_THAT(web.UntilClosed(),
              ::testing::HasSubstr("The server is restarting; please reconnect."));
  web_peer::WebPeer webAgain(webPort);
  ASSERT_TRUE(webAgain.Open());
  EXPECT_THAT(webAgain.UntilPrompt(), ::testing::HasSubstr("Welcome to the test vale"));
  ASSERT_TRUE(half->ReadUntil(startAgain)) << half->Received();
  ASSERT_TRUE(half->ReadUntil("Welcome to the test vale"));
  EXPECT_TRUE(half->Ask("QUIT", "Bye bye"));

  const std::string log = server->Log();
  EXPECT_NE(log.find("Took over 48 connections"), std::string::npos) << log;
  EXPECT_EQ(log.find("Restart abandoned"), std::string::npos) << log;
  // The new process serves and restarts in its turn, into a world without the road: who stood
  // there is put at a start, with what they carried.
  dir.Write("zones/test.kvz",
            "Ref: TEST\nZone: Test Vale\n%%\n"
            "Ref: GREEN\nName: The green\nExits:\nStart:\n\nA patch of grass.\n");
  playing.front()->Take();
  server->Signal(SIGHUP);
  ASSERT_TRUE(server->WaitForLog("Restart: handed over", log.size())) << server->Log();
  server->HandedOver();
  ASSERT_TRUE(playing.front()->ReadUntil(shimmer));
  EXPECT_TRUE(playing.front()->ReadUntil("The green")) << playing.front()->Received();
  EXPECT_TRUE(playing.front()->Ask("inventory", "a pebble"));
  server->Stop();
}

TEST_F(RestartTest, ABrokenWorldOrProgramChangesNothing) {
  auto player = Enter("Stayer");
  const auto stillPlaying = [&] {
    const std::string look = player->Say("look");
    EXPECT_NE(look.find("The road"), std::string::npos) << look;
    EXPECT_EQ(look.find(shimmer), std::string::npos) << look;
  };

  // A player who cannot be saved is told so, and nobody moves.
  fs::rename(dir.Path() / "players", dir.Path() / "elsewhere");
  player->Take();
  server->Signal(SIGHUP);
  ASSERT_TRUE(server->WaitForLog("Restart abandoned: 1 player could not be saved"))
      << server->Log();
  EXPECT_TRUE(player->ReadUntil("There was an error saving")) << player->Received();
  fs::rename(dir.Path() / "elsewhere", dir.Path() / "players");
  stillPlaying();

  dir.Write("zones/broken.kvz", "Ref: L1\nExits: E→NOWHERE\n");
  server->Signal(SIGHUP);
  ASSERT_TRUE(server->WaitForLog("Restart abandoned: the world has")) << server->Log();
  std::string log = server->Log();
  const std::size_t problem = log.find("cannot link east exit to missing ref NOWHERE");
  const std::size_t abandoned = log.find("Restart abandoned: the world has 1 problem");
  ASSERT_NE(abandoned, std::string::npos) << log;
  EXPECT_LT(problem, abandoned) << log;
  stillPlaying();
  fs::remove(dir.Path() / "zones/broken.kvz");

  server->ReplaceProgram("#!/bin/sh\nexit 3\n");
  server->Signal(SIGHUP);
  ASSERT_TRUE(server->WaitForLog("Restart abandoned: the new process exited with status 3"))
      << server->Log();
  stillPlaying();

  // A second SIGHUP (here by #RESTART) while a restart waits for its new process is ignored.
  const fs::path go = dir.Path() / "go";
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  server->ReplaceProgram("#!/bin/sh\nread line < " + go.string() + "\nexit 4\n");
  log = server->Log();
  server->Signal(SIGHUP);
  ASSERT_TRUE(server->WaitForLog("Restart: new process", log.size()));
  EXPECT_TRUE(player->Ask("#restart", "Restart requested."));
  ASSERT_TRUE(server->WaitForLog("Restart already under way: SIGHUP ignored")) << server->Log();
  std::ofstream(go) << "go\n";
  ASSERT_TRUE(server->WaitForLog("Restart abandoned: the new process exited with status 4"))
      << server->Log();
  stillPlaying();

  server->Stop();
  EXPECT_TRUE(player->ReadUntil("Bye bye"));
  EXPECT_NE(server->Log().find("Server stopped: 1 players saved"), std::string::npos);
}

}  // namespace
}  // namespace comms
