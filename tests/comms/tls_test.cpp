// The TLS listener end to end on 127.0.0.1: the same game as on the plain port, the protocols
// it takes, the quota and leases across both ports, and clients that break the protocol.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "comms/fixture.h"
#include "comms/tls_peer.h"

namespace comms {
namespace {

using namespace fixture;
using ::testing::HasSubstr;
using tls_peer::TlsPeer;

// The tests look for these texts with the fixture's `bye` appended, so the colour escape and the
// line ends have to match the server's bytes exactly.
constexpr std::string_view idle = "\033[31m\r\nIdle connection terminated by server.\r\n";
constexpr std::string_view busy =
    "\033[31m\r\nServer too busy. Please come back in a short while.\r\n";

// The constructor only writes files and configuration; each test calls Start() itself, so it can
// still change a setting before the server comes up.
class TlsTest : public ServerTest {
 protected:
  TlsTest() {
    EXPECT_TRUE(
        tls_peer::MakePair(dir.Path() / "tls" / "cert.pem", dir.Path() / "tls" / "key.pem"));
    // "0" asks for any free port, so the real number has to be read back through TlsPort(). An
    // empty string means no TLS listener at all.
    config::Server.TLSPort = "0";
  }

  // Valid only after Start(), as it goes through `server`. It is 0 when the TLS listener did not
  // come up, which the certificate tests rely on.
  std::uint16_t TlsPort() const { return server->TlsPort(); }

  // A TLS client at the first prompt.
  std::unique_ptr<TlsPeer> ConnectTls() {
    auto p = std::make_unique<TlsPeer>(TlsPort());
    EXPECT_TRUE(p->Connected());
    EXPECT_TRUE(p->ReadUntil(prompt));
    p->Take();
    return p;
  }
  // A new account with a character called `name`, in the game at the green, over TLS.
  std::unique_ptr<TlsPeer> EnterTls(const std::string& name) {
    auto p = ConnectTls();
    const std::string id = "account of " + name;
    const std::string password = "password of " + name;
    // The empty line answers the opening prompt; then come the account ID, the password twice and
    // the character's name. Say() waits for the next prompt each time, so no answer runs ahead of
    // its question.
    for (const std::string& line : {std::string(), id, password, password, name}) p->Say(line);
    EXPECT_THAT(p->Say("m"), HasSubstr("Welcome " + name + "!"));
    EXPECT_THAT(p->Say("1"), HasSubstr("The village green"));
    return p;
  }

  // The log lines about TLS handshakes.
  std::size_t HandshakeLines() const {
    // Counts by prefix alone, whatever the reason given after it. Tests compare the count to show
    // that a failed handshake costs exactly one line.
    std::size_t n = 0;
    for (const std::string& m : log.Messages()) n += m.starts_with("TLS handshake") ? 1 : 0;
    return n;
  }
};

TEST_F(TlsTest, PlaysTheSameGameAsThePlainPort) {
  Start();
  ASSERT_NE(TlsPort(), 0);
  EXPECT_LOG(log, "Accepting TLS connections on: 127.0.0.1:" + std::to_string(TlsPort()));
  // The same lines get the same bytes on either port.
  Peer plain(Port());
  TlsPeer tls(TlsPort());
  ASSERT_TRUE(tls.Connected());
  EXPECT_EQ(tls.Version(), TLS1_3_VERSION);
  // Each pass compares what came before `line` is sent: the first pass compares the greetings, and
  // a mismatch is labelled with the line about to go out, not the one that caused it. The reply to
  // the repeated password is left for the ReadUntil below.
  for (const std::string_view line : {"", "account of Bob", "secret of Bob", "secret of Bob"}) {
    ASSERT_TRUE(plain.ReadUntil(prompt));
    ASSERT_TRUE(tls.ReadUntil(prompt));
    EXPECT_EQ(tls.Take(), plain.Take()) << line;
    plain.Send(std::string(line) + "\n");
    tls.Send(std::string(line) + "\n");
  }
  plain.Close();
  // The TLS player plays on.
  ASSERT_TRUE(tls.ReadUntil(prompt));
  tls.Take();
  tls.Say("Bob");
  EXPECT_THAT(tls.Say("m"), HasSubstr("Welcome Bob!"));
  EXPECT_THAT(tls.Say("1"), HasSubstr("The village green"));
  EXPECT_THAT(tls.Say("look"), HasSubstr("Grass."));
  EXPECT_THAT(world.Output(alice), HasSubstr("Bob"));
  // Waits for the menu that follows the save, not for the first prompt.
  EXPECT_THAT(tls.Say("quit", "Select an option:"), HasSubstr("You have been saved."));
  tls.Take();
  tls.Send("0\n");
  EXPECT_TRUE(tls.ReadToEnd());
  EXPECT_THAT(tls.Take(), HasSubstr(bye));
  EXPECT_TRUE(WaitForLog(log, "[1] connection closed"));
  // A completed handshake and an orderly close log nothing with this prefix.
  EXPECT_EQ(HandshakeLines(), 0U);
}

TEST_F(TlsTest, TakesTls12AndRefusesTls11) {
  Start();
  // Equal minimum and maximum pin the client to a single version.
  TlsPeer twelve(TlsPort(), TLS1_2_VERSION, TLS1_2_VERSION);
  ASSERT_TRUE(twelve.Connected());
  EXPECT_EQ(twelve.Version(), TLS1_2_VERSION);
  EXPECT_TRUE(twelve.ReadUntil(prompt));
  // A minimum below TLS 1.2 makes TlsPeer drop its own security level to 0, so the old version is
  // really offered and the refusal is the server's.
  TlsPeer eleven(TlsPort(), TLS1_1_VERSION, TLS1_1_VERSION);
  EXPECT_FALSE(eleven.Connected());
  EXPECT_TRUE(WaitForLogMatching(log, [](const std::string& m) {
    return m.starts_with("TLS handshake with client failed: ");
  }));
  EXPECT_THAT(twelve.Say(""), HasSubstr("account"));
}

TEST_F(TlsTest, PlainTextOnTheTlsPortIsClosedWithOneLogLine) {
  Start();
  // Bob is a bystander: his last look shows that the bad connection did not disturb a game under
  // way.
  auto bob = EnterTls("Bob");
  Peer plain(TlsPort());
  ASSERT_TRUE(plain.Connected());
  plain.Send("look\nsay hello\n");
  EXPECT_TRUE(plain.ReadToEnd());
  ASSERT_TRUE(WaitForLogMatching(log, [](const std::string& m) {
    return m.starts_with("TLS handshake with client failed: ");
  }));
  EXPECT_EQ(HandshakeLines(), 1U);
  // The address stays out of the log.
  for (const std::string& m : log.Messages())
    EXPECT_THAT(m, ::testing::Not(HasSubstr("127.0.0.1:" + std::to_string(plain.LocalPort()))));
  EXPECT_THAT(bob->Say("look"), HasSubstr("Grass."));
}

TEST_F(TlsTest, AHandshakeNeverFinishedClosesAtTheIdleTimeOut) {
  config::Server.IdleTimeout = 1s;
  Start();
  // One says nothing; one stops within its first record.
  Peer silent(TlsPort());
  Peer partial(TlsPort());
  // The five-byte record header announces 0x0200 = 512 bytes and only two follow. The explicit
  // length 7 is needed because the literal contains zero bytes, which would otherwise cut the
  // string short.
  ASSERT_TRUE(partial.Send(std::string("\x16\x03\x01\x02\x00\x01\x00", 7)));
  EXPECT_TRUE(silent.ReadToEnd());
  EXPECT_TRUE(partial.ReadToEnd());
  // Polled, because a client can see its connection close before the log line is there.
  EXPECT_TRUE(Eventually([&] { return HandshakeLines() == 2; }));
  EXPECT_LOG(log, "TLS handshake with client failed: timed out");
  // Once shaken hands, a TLS client is idle as a plain one is.
  TlsPeer tls(TlsPort());
  ASSERT_TRUE(tls.Connected());
  EXPECT_TRUE(tls.ReadToEnd());
  EXPECT_THAT(tls.Take(), HasSubstr(std::string(idle) + std::string(bye)));
}

TEST_F(TlsTest, AClientVanishingMidRecordClosesOnlyItself) {
  Start();
  auto bob = EnterTls("Bob");
  // Cid connects second, and the log numbers connections from 0, so his lines below carry [1].
  auto cid = EnterTls("Cid");
  // Half of an application record, then the connection goes.
  ASSERT_TRUE(
      cid->Tcp().Send(std::string("\x17\x03\x03\x01\x00"
                                  "abcdefgh",
                                  13)));
  // The header promised 0x0100 = 256 bytes, but only 8 of the 13 bytes sent were payload, so the
  // server is left waiting inside a record.
  cid->Tcp().Reset();
  EXPECT_TRUE(WaitForLogMatching(
      log, [](const std::string& m) { return m.starts_with("[1] connection error: "); }));
  EXPECT_TRUE(WaitForLog(log, "[1] connection closed"));
  // One vanishing mid-handshake costs its one line.
  {
    Peer half(TlsPort());
    ASSERT_TRUE(half.Send(std::string("\x16\x03\x01\x02\x00\x01\x00", 7)));
    half.Reset();
  }
  EXPECT_TRUE(Eventually([&] { return HandshakeLines() == 1; }));
  // Waits for the room text itself: a prompt already on its way to Bob would end a default Say()
  // too early.
  EXPECT_THAT(bob->Say("look", "Grass."), HasSubstr("Grass."));
}

TEST_F(TlsTest, AStopWithHandshakesAndClosesUnderWayEndsCleanly) {
  Start();
  // A handshake begun and never finished, one finished and at the prompt, one that has just
  // quit and whose closing alert is still unanswered when the stop comes.
  Peer silent(TlsPort());
  ASSERT_TRUE(silent.Send(std::string("\x16\x03\x01\x02\x00\x01\x00", 7)));
  auto waiting = ConnectTls();
  auto leaving = ConnectTls();
  leaving->Send("quit\n");
  ASSERT_TRUE(leaving->ReadUntil(bye));
  server->Stop();
  const StopReport report = server->Wait();
  EXPECT_EQ(report.failed, 0U);
  EXPECT_TRUE(waiting->ReadToEnd());
  EXPECT_TRUE(silent.ReadToEnd());
  // Unlike the idle time-out, a stop that cuts off an unfinished handshake logs no line for it.
  EXPECT_EQ(HandshakeLines(), 0U);
}

TEST_F(TlsTest, TheQuotaCountsBothPorts) {
  config::Quota.Window = 1min;
  // The clock stands still, so the one-minute window cannot pass however slowly the test runs.
  std::atomic<std::int64_t> now{1'000'000'000'000'000'000};
  ServerTuning options;
  options.now = [&now] { return now.load(); };
  Start(std::move(options));
  std::vector<std::unique_ptr<Peer>> plain;
  // Two plain and two TLS connections fill the quota together, and the vectors keep them open. The
  // fifth is refused on either port, though each port has taken only two.
  for (int i = 0; i < 2; ++i) plain.push_back(Connect());
  std::vector<std::unique_ptr<TlsPeer>> tls;
  for (int i = 0; i < 2; ++i) tls.push_back(ConnectTls());
  // A plain Peer can read this refusal because it is sent as clear text, before any handshake.
  Peer refused(TlsPort());
  ASSERT_TRUE(refused.ReadToEnd());
  EXPECT_EQ(refused.Take(),
            "\033[31m\nToo many repeat connections. Please try again later.\n\n\033[0m");
  Peer refusedToo(Port());
  ASSERT_TRUE(refusedToo.ReadToEnd());
  EXPECT_THAT(refusedToo.Take(), HasSubstr("Too many repeat connections"));
}

TEST_F(TlsTest, TheLeasesCountBothPorts) {
  config::Server.MaxPlayers = 1;
  Start();
  auto first = Connect();
  TlsPeer second(TlsPort());
  // Unlike a client over the quota, one over the player limit completes its handshake and gets the
  // message through TLS.
  ASSERT_TRUE(second.Connected());
  ASSERT_TRUE(second.ReadToEnd());
  EXPECT_THAT(second.Take(), HasSubstr(std::string(busy) + std::string(bye)));
}

TEST_F(TlsTest, AMissingCertificateOrKeyIsNamedAndThePlainPortServes) {
  for (const bool certificate : {true, false}) {
    // The second pass needs a new server to read the changed settings, and an empty log so that
    // the first pass's lines cannot satisfy it.
    server.reset();
    log.Clear();
    config::Server.TLSCertificate = certificate ? "tls/none.pem" : "tls/cert.pem";
    // The missing certificate is given as a relative path, which the server resolves against its
    // data directory, and the missing key as an absolute one, so both forms are covered.
    config::Server.TLSKey = certificate ? "tls/key.pem" : (dir.Path() / "none.pem").string();
    Start();
    EXPECT_EQ(TlsPort(), 0);
    const std::string file = certificate ? (dir.Path() / "tls" / "none.pem").string()
                                         : (dir.Path() / "none.pem").string();
    EXPECT_LOG(log, std::string(certificate ? "Error loading TLS certificate: "
                                            : "Error loading TLS key: ") +
                        file + ": No such file or directory");
    auto p = Connect();
    EXPECT_THAT(p->Say(""), HasSubstr("account"));
  }
}

TEST_F(TlsTest, ACertificateThatIsNotPemOrAKeyOfAnotherIsNamed) {
  // This file exists, so loading fails on its content. Only the start of the message is checked,
  // not the reason after the path.
  dir.Write("tls/junk.pem", "not a certificate\n");
  config::Server.TLSCertificate = "tls/junk.pem";
  Start();
  EXPECT_EQ(TlsPort(), 0);
  EXPECT_TRUE(WaitForLogMatching(log, [&](const std::string& m) {
    return m.starts_with(
        "Error loading TLS certificate: " + (dir.Path() / "tls" / "junk.pem").string() + ": ");
  }));
  server.reset();
  ASSERT_TRUE(
      tls_peer::MakePair(dir.Path() / "other" / "cert.pem", dir.Path() / "other" / "key.pem"));
  config::Server.TLSCertificate = "tls/cert.pem";
  // Both files are valid by themselves but come from different pairs; the error names the key, not
  // the certificate.
  config::Server.TLSKey = "other/key.pem";
  Start();
  EXPECT_EQ(TlsPort(), 0);
  EXPECT_TRUE(WaitForLogMatching(log, [&](const std::string& m) {
    return m.starts_with("Error loading TLS key: " + (dir.Path() / "other" / "key.pem").string() +
                         ": ");
  }));
}

TEST_F(TlsTest, WithoutATlsPortThereIsNoTlsListener) {
  config::Server.TLSPort = "";
  Start();
  EXPECT_EQ(TlsPort(), 0);
  // Leaving the port empty is a choice, not an error, so the log does not mention TLS at all.
  for (const std::string& m : log.Messages()) EXPECT_THAT(m, ::testing::Not(HasSubstr("TLS")));
}

}  // namespace
}  // namespace comms
