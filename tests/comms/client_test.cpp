// Connections end to end on 127.0.0.1: the bytes a player receives, the log lines, leases,
// time-outs, the quota at the door, and a stop with players in the game.

#include "comms/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cmd/state.h"
#include "comms/fixture.h"
#include "frontend/digest.h"
#include "stats/players.h"

namespace comms {
namespace {

using namespace fixture;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view tooMuch = "\033[31m\r\nYou type too much.\r\n\033[35m>";
constexpr std::string_view idle = "\033[31m\r\nIdle connection terminated by server.\r\n";
constexpr std::string_view busy =
    "\033[31m\r\nServer too busy. Please come back in a short while.\r\n";
constexpr std::string_view greeting = "\033[0mHello there.\r\n";
constexpr std::string_view passwordPrompt =
    "Enter the password for your account ID or just press enter to cancel:";
constexpr std::string_view quitRead =
    "\033[32mYou have been saved.\r\n\033[32mYou leave this world behind.\r\n\033[35m";
constexpr std::string_view fadeSeen =
    "Bob gives a strangled cry of 'Bye Bye', slowly fades away and is gone.";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

using ClientTest = ServerTest;

TEST_F(ClientTest, GreetsAndCleansEveryLine) {
  Start();
  Peer p(Port());
  ASSERT_TRUE(p.ReadUntil(prompt));
  EXPECT_EQ(p.Take(),
            std::string(greeting) + std::string(accountPrompt) + "\r\n" + std::string(prompt));
  auto bob = Enter("Bob");
  // Backspaces, telnet bytes (the plain protocol knows none) and bad bytes never reach the game.
  for (const std::string_view typed :
       {"LOX\bOK", "\xFF\xFB\x01l\xC2\x85ook", "lo\xFF\xFEok\r", "\tlook  "}) {
    EXPECT_THAT(bob->Say(typed), HasSubstr("The village green")) << typed;
  }
}

TEST_F(ClientTest, LinesUpToTheBufferAreTakenLongerOnesRefused) {
  Start();
  auto p = Connect();
  // 511 bytes and the line feed fill the buffer exactly: an account ID.
  EXPECT_THAT(p->Say(std::string(511, 'a')), HasSubstr(passwordPrompt));
  EXPECT_THAT(p->Say(""), HasSubstr("Login cancelled."));
  // One more and the line is dropped, whatever follows it before its line feed.
  EXPECT_EQ(p->Say(std::string(512, 'a')), tooMuch);
  EXPECT_EQ(p->Say(std::string(20000, 'b')), tooMuch);
  // The next line is read as usual.
  EXPECT_THAT(p->Say("someone"), HasSubstr(passwordPrompt));
}

TEST_F(ClientTest, LinesOfMegabytesAreSkipped) {
  // A larger socket buffer only lets the bytes come faster; the line is put together as ever.
  ServerTuning options;
  options.receiveBuffer = 256 * 1024;
  Start(std::move(options));
  auto p = Connect();
  EXPECT_EQ(p->Say(std::string(8 * 1024 * 1024, 'b')), tooMuch);
  EXPECT_EQ(p->Say(std::string(3 * 1024 * 1024, '\xFF') + "\r"), tooMuch);
  EXPECT_THAT(p->Say("someone"), HasSubstr(passwordPrompt));
}

TEST_F(ClientTest, ServerFullTurnsAwayWithoutTakingALease) {
  config::Server.MaxPlayers = 2;
  Start();
  auto first = Connect();
  auto second = Connect();
  Peer third(Port());
  ASSERT_TRUE(third.ReadToEnd());
  EXPECT_EQ(third.Take(), std::string(busy) + std::string(bye));
  EXPECT_TRUE(WaitForLog(log, "[2] connection closed"));
  EXPECT_LOG(log, "[2] connection error: Server Full");
  // [2] gave back no lease, as it held none: the server is still full.
  Peer fourth(Port());
  ASSERT_TRUE(fourth.ReadToEnd());
  EXPECT_EQ(fourth.Take(), std::string(busy) + std::string(bye));
  // A client that leaves frees its lease for the next.
  first->Close();
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
  auto fifth = Connect();
  EXPECT_THAT(fifth->Say("someone"), HasSubstr(passwordPrompt));
}

TEST_F(ClientTest, IdleClientIsClosedAfterItsPlayerLeavesTheGame) {
  config::Server.IdleTimeout = 1s;
  Start();
  // The whole login as soon as the connection is there, not line by line as the answers come:
  // the server reads it in one go, so that no wait of this test's for an answer counts as idle.
  Peer bob(Port());
  ASSERT_TRUE(bob.Send("\naccount of Bob\npassword of Bob\npassword of Bob\nBob\nm\n1\n"));
  // Bob sends nothing more.
  ASSERT_TRUE(bob.ReadToEnd());
  const std::string got = bob.Take();
  ASSERT_THAT(got, HasSubstr("Welcome Bob!"));
  const std::size_t entered = got.find("The village green");
  ASSERT_NE(entered, std::string::npos) << got;
  const std::size_t next = got.find(prompt, entered);
  ASSERT_NE(next, std::string::npos) << got;
  EXPECT_EQ(got.substr(next + prompt.size()),
            "\r\n" + std::string(quitRead) + std::string(idle) + std::string(bye));
  EXPECT_THAT(world.Output(alice), HasSubstr(fadeSeen));
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
  const std::string local = "???:" + std::to_string(Port());
  EXPECT_LOG(log, "[0] connection error: read tcp " + local + "->???: i/o timeout");
  EXPECT_THAT(
      readFile(dir.Path() / "players" / (frontend::FileIdentifier("account of Bob") + ".kvz")),
      HasSubstr("Bob"));
}

TEST_F(ClientTest, WithoutAnIdleTimeoutEveryClientIsIdleAtOnce) {
  config::Server.IdleTimeout = 0s;
  Start();
  Peer p(Port());
  ASSERT_TRUE(p.ReadToEnd());
  EXPECT_EQ(p.Take(), std::string(greeting) + std::string(accountPrompt) + "\r\n" +
                          std::string(prompt) + "\r\n" + std::string(idle) + std::string(bye));
}

TEST_F(ClientTest, NothingIsWrittenAfterTheRemoteSideCloses) {
  Start();
  auto p = Connect();
  // The peer stops sending but still reads: the server must not write to it any more.
  p->ShutdownWrite();
  ASSERT_TRUE(p->ReadToEnd());
  EXPECT_EQ(p->Take(), "");
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
  EXPECT_LOG(log, "[0] connection error: connection dropped by remote client");
}

TEST_F(ClientTest, QuitAtTheLoginEndsTheConnection) {
  Start();
  auto p = Connect();
  p->Send("quit\n");
  ASSERT_TRUE(p->ReadToEnd());
  EXPECT_EQ(p->Take(), std::string(bye));
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
  EXPECT_LOG(log, "[0] frontend closed");
}

TEST_F(ClientTest, ClientAddressesAreLoggedOnlyWhenAskedFor) {
  for (const bool logClient : {false, true}) {
    config::Server.LogClient = logClient;
    config::Server.IdleTimeout = 0s;
    log.Clear();
    Start();
    Peer p(Port());
    ASSERT_TRUE(p.ReadToEnd());
    const std::string address = "127.0.0.1:" + std::to_string(p.LocalPort());
    ASSERT_TRUE(WaitForLog(log, "[0] connection closed"));
    bool seen = false;
    for (const std::string& line : log.Messages()) {
      if (line.find(address) != std::string::npos) seen = true;
    }
    EXPECT_EQ(seen, logClient) << ::testing::PrintToString(log.Messages());
    if (logClient) {
      EXPECT_LOG(log, "[0] connection from " + address);
    }
    server.reset();
  }
}

TEST_F(ClientTest, AnAddressOverItsQuotaIsRefusedAtTheDoor) {
  config::Quota.Window = 1min;
  std::atomic<std::int64_t> now{1'000'000'000'000'000'000};
  ServerTuning options;
  options.now = [&now] { return now.load(); };
  Start(std::move(options));
  std::vector<std::unique_ptr<Peer>> accepted;
  for (int i = 0; i < 4; ++i) accepted.push_back(Connect());
  Peer refused(Port());
  ASSERT_TRUE(refused.ReadToEnd());
  EXPECT_EQ(refused.Take(),
            "\033[31m\nToo many repeat connections. Please try again later.\n\n\033[0m");
  // A quiet window later the address is welcome again.
  now += std::chrono::nanoseconds(2min).count();
  auto again = Connect();
  EXPECT_THAT(again->Say("someone"), HasSubstr(passwordPrompt));
}

TEST_F(ClientTest, ThousandsOfRefusedConnectionsLeaveNothingBehind) {
  config::Quota.Window = 1h;
  Start();
  const auto openFiles = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  std::vector<std::unique_ptr<Peer>> accepted;
  for (int i = 0; i < 4; ++i) accepted.push_back(Connect());
  const std::size_t before = openFiles();
  for (int round = 0; round < 20; ++round) {
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 100; ++i) peers.push_back(std::make_unique<Peer>(Port()));
    for (auto& p : peers) {
      ASSERT_TRUE(p->ReadToEnd());
      EXPECT_THAT(p->Take(), HasSubstr("Too many repeat connections."));
    }
  }
  // Every refused socket was let go (the peers' own are closed by now too).
  EXPECT_TRUE(Eventually([&] { return openFiles() <= before; })) << openFiles() << " " << before;
  // The accepted ones are still served.
  EXPECT_THAT(accepted[0]->Say("someone"), HasSubstr(passwordPrompt));
}

TEST_F(ClientTest, ManyConnectionsBeyondTheLeases) {
  config::Server.MaxPlayers = 100;
  Start();
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 300; ++i) peers.push_back(std::make_unique<Peer>(Port()));
  std::size_t greeted = 0;
  std::size_t turnedAway = 0;
  for (auto& p : peers) {
    ASSERT_TRUE(p->ReadUntil(prompt) || p->ReadToEnd());
    const std::string got = p->Take();
    if (got.find("Hello there.") != std::string::npos) ++greeted;
    if (got == std::string(busy) + std::string(bye)) ++turnedAway;
  }
  EXPECT_EQ(greeted, 100U);
  EXPECT_EQ(turnedAway, 200U);
}

TEST_F(ClientTest, HostileInputNeverReachesOrBreaksTheServer) {
  Start();
  auto watcher = Connect();
  auto p = Connect();
  // Every byte value in a shuffled order, lines of all lengths, telnet commands cut anywhere,
  // then a flood of empty lines, all sent while the answers are read.
  std::string junk;
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245U + 12345U;
    return seed >> 16;
  };
  for (int round = 0; round < 50; ++round) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    for (std::size_t i = bytes.size() - 1; i > 0; --i) std::swap(bytes[i], bytes[next() % (i + 1)]);
    bytes.insert(next() % bytes.size(), "\xFF\xFA\x1F");
    junk += bytes;
  }
  junk += std::string(2000, '\n');
  // Whatever the junk did to the dialogue, the last lines leave it.
  junk += "\n\nquit\n";
  std::thread sender([&] { p->Send(junk); });
  EXPECT_TRUE(watcher->Ask("someone", passwordPrompt));
  EXPECT_TRUE(p->ReadToEnd());
  sender.join();
  EXPECT_TRUE(p->Received().ends_with(bye)) << ::testing::PrintToString(log.Messages());
  // A client that reads is paced, never cut off: every line was answered.
  std::size_t prompts = 0;
  for (auto at = p->Received().find(prompt); at != std::string::npos;
       at = p->Received().find(prompt, at + 1)) {
    ++prompts;
  }
  EXPECT_GE(prompts, 2000U);
  EXPECT_THAT(watcher->Say(""), HasSubstr("Login cancelled."));
}

TEST_F(ClientTest, AClientThatStopsReadingIsClosedWhileOthersPlayOn) {
  // Bob asks for more than he reads, then reads nothing. His own commands only wait for room,
  // so the write deadline ends him; or, with a deadline too far off, what Carol's looks tell
  // him passes the output bound.
  const struct {
    std::chrono::nanoseconds writeTimeout;
    int carolLooks;  // at least; Carol looks on until Bob is cut off
    std::string carolName, bobName;
  } cases[] = {{1s, 20, "Carol", "Bob"}, {1h, 1500, "Cara", "Bert"}};
  const auto bobCut = [](const std::string& m) {
    return m.starts_with("[1] connection error: write tcp ") && m.ends_with(": i/o timeout");
  };
  for (const auto& c : cases) {
    log.Clear();
    ServerTuning options;
    options.writeTimeout = c.writeTimeout;
    Start(std::move(options));
    auto carol = Enter(c.carolName);
    auto bob = Enter(c.bobName, 2048);
    std::string looks;
    for (int i = 0; i < 100; ++i) looks += "look\n";
    ASSERT_TRUE(bob->Send(looks));
    // Meanwhile Carol, in the same place, is answered every time.
    std::string seen;
    // The kernel's send buffer, which it sizes itself, takes what it can of Bob's output
    // first: how many looks that is depends on the kernel.
    constexpr int mostLooks = 200'000;
    for (int i = 0; i < mostLooks; ++i) {
      ASSERT_TRUE(carol->Ask("look", "The village green")) << i;
      seen += carol->Take();
      if (i < c.carolLooks || i % 100 != 0) continue;
      const auto messages = log.Messages();
      if (std::any_of(messages.begin(), messages.end(), bobCut)) break;
    }
    EXPECT_TRUE(WaitForLogMatching(log, bobCut)) << c.bobName;
    EXPECT_TRUE(WaitForLog(log, "[1] connection closed"));
    // Bob was taken out of the game on the way.
    const std::string faded = c.bobName + " gives a strangled cry";
    EXPECT_TRUE(seen.find(faded) != std::string::npos || carol->ReadUntil(faded));
    ASSERT_TRUE(carol->Ask("look", "The village green"));
    EXPECT_TRUE(carol->ReadUntil(prompt));
    EXPECT_THAT(carol->Take(), Not(HasSubstr(c.bobName)));
    server.reset();
  }
}

TEST_F(ClientTest, AResetInTheMiddleOfAWriteEndsOnlyThatClient) {
  Start();
  auto carol = Enter("Carol");
  auto bob = Enter("Bob", 2048);
  std::string looks;
  for (int i = 0; i < 200; ++i) looks += "look\n";
  ASSERT_TRUE(bob->Send(looks));
  ASSERT_TRUE(bob->ReadUntil("The village green"));
  bob->Reset();
  EXPECT_TRUE(WaitForLog(log, "[1] connection closed"));
  EXPECT_TRUE(carol->ReadUntil(fadeSeen));
  EXPECT_TRUE(carol->Ask("look", "The village green"));
  EXPECT_EQ(stats::Len(), 1U);  // Carol
}

TEST_F(ClientTest, AFailingCommandIsReportedAndEndsOnlyItsConnection) {
  harness::ScopedHandler boom({"BOOM"}, [](cmd::state&) { throw std::runtime_error("kaboom"); });
  Start();
  auto carol = Enter("Carol");
  auto bob = Enter("Bob");
  bob->Send("boom\n");
  ASSERT_TRUE(bob->ReadToEnd());
  EXPECT_THAT(bob->Received(), HasSubstr("You have been saved."));
  EXPECT_THAT(bob->Received(), HasSubstr("Bye bye..."));
  EXPECT_TRUE(WaitForLog(log, "[1] connection closed"));
  EXPECT_LOG(log, "[1] CLIENT PANICKED:");
  EXPECT_LOG(log, "[1] kaboom: (no stack trace)");
  EXPECT_TRUE(carol->ReadUntil(fadeSeen));
  EXPECT_TRUE(carol->Ask("look", "The village green"));
}

TEST_F(ClientTest, WithDebugPanicAFailingCommandEndsTheServer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  harness::ScopedHandler boom({"BOOM"}, [](cmd::state&) { throw std::runtime_error("kaboom"); });
  config::Debug.Panic = true;
  EXPECT_DEATH(
      {
        Start();
        auto bob = Enter("Bob");
        bob->Send("boom\n");
        bob->ReadToEnd();
        std::this_thread::sleep_for(hangGuard);
      },
      "kaboom");
}

TEST_F(ClientTest, StopSavesEveryPlayerAndSaysGoodbye) {
  Start();
  auto carol = Enter("Carol");
  auto bob = Enter("Bob");
  auto waiting = Connect();
  server->Stop();
  EXPECT_EQ(server->Wait().saved, 2U);
  for (auto* p : {carol.get(), bob.get()}) {
    ASSERT_TRUE(p->ReadToEnd());
    EXPECT_THAT(p->Received(), HasSubstr(std::string(quitRead)));
    EXPECT_TRUE(p->Received().ends_with(bye));
  }
  ASSERT_TRUE(waiting->ReadToEnd());
  EXPECT_EQ(waiting->Take(), std::string(bye));
  for (const std::string name : {"Carol", "Bob"}) {
    EXPECT_THAT(readFile(dir.Path() / "players" /
                         (frontend::FileIdentifier("account of " + name) + ".kvz")),
                HasSubstr("Name: " + name));
  }
  EXPECT_EQ(stats::Len(), 0U);
  EXPECT_LOG(log, "[0] server stopping");
  // New connections are not taken any more.
  EXPECT_FALSE(Peer(Port()).Connected());
}

TEST_F(ClientTest, StopCutsFarewellsThatCannotDrain) {
  ServerTuning options;
  options.stopGrace = 100ms;
  // Only the stop may end Bob, however long the test takes to get there.
  options.writeTimeout = 1h;
  Start(std::move(options));
  auto bob = Enter("Bob", 2048);
  std::string looks;
  for (int i = 0; i < 200; ++i) looks += "look\n";
  ASSERT_TRUE(bob->Send(looks));
  ASSERT_TRUE(bob->ReadUntil("The village green"));
  // Bob reads no more; the stop does not wait the write deadline out.
  server->Stop();
  EXPECT_EQ(server->Wait().saved, 1U);
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
}

}  // namespace
}  // namespace comms
