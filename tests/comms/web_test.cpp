// The web listener end to end on 127.0.0.1: its HTTP answers (exact status lines), the
// WebSocket wire as a player meets it, and clients that break the protocol.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comms/fixture.h"
#include "comms/http_session.h"
#include "comms/http_site.h"
#include "comms/server_tuning.h"
#include "comms/web_peer.h"

namespace comms {
namespace {

using namespace fixture;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using web_peer::json;
using web_peer::WebPeer;

// Served as web/index.html. The file test reuses its length, 37 bytes, for the Content-Length it
// expects, so the text can change without touching that test.
constexpr std::string_view page = "<!doctype html><title>Brenmor</title>";

// The constructor only prepares settings and files. Each test calls Start() itself, which leaves
// it room to change config::Server first; WebPort() and the helpers built on it need the running
// server.
class WebTest : public ServerTest {
 protected:
  WebTest() {
    // Port 0 lets the system pick a free port, so the tests ask the server for the real one
    // through WebPort().
    config::Server.WebPort = "0";
    dir.Write("web/index.html", std::string(page));
    dir.Write("web/style.css", "body{}");
    dir.Write("web/main.js", "export {};");
    dir.Write("web/ansi.js", "export {};");
    dir.Write("web/history.js", "export {};");
    // Not one of the client's files, though it is in the folder.
    dir.Write("web/secret.txt", "secret");
  }

  std::uint16_t WebPort() const { return server->WebPort(); }

  // Sends `request` as it is and answers everything until the server closes.
  std::string Http(std::string_view request) {
    // ReadToEnd returns only once the server ends the connection. A request that is answered with
    // 200 therefore has to carry "Connection: close", as those for /healthz and /metrics do; the
    // refusals sent through here are expected to end the connection without it.
    Peer p(WebPort());
    EXPECT_TRUE(p.Connected());
    p.Send(request);
    EXPECT_TRUE(p.ReadToEnd());
    return p.Take();
  }

  // A web player at the first prompt.
  std::unique_ptr<WebPeer> Connect(int receiveBuffer = 0) {
    auto p = std::make_unique<WebPeer>(WebPort(), std::string(), receiveBuffer);
    EXPECT_TRUE(p->Open()) << p->status;
    // Reading up to the prompt takes the greeting out of the way, so what a later Say or Ask
    // returns belongs to that line.
    EXPECT_THAT(p->UntilPrompt(), HasSubstr("Hello there."));
    return p;
  }
  // A new account with a character called `name`, in the game at the green.
  std::unique_ptr<WebPeer> Enter(const std::string& name, int receiveBuffer = 0) {
    auto p = Connect(receiveBuffer);
    const std::string password = "password of " + name;
    // The order is that of the login dialogue: an empty line first, then the account name, the
    // password, the password again to confirm it, and the character's name. Say waits for each
    // answer, so no line arrives ahead of its prompt.
    for (const std::string& line :
         {std::string(), "account of " + name, password, password, name}) {
      p->Say(line);
    }
    // "m" leads to the menu and its option "1" puts the character into the world. Checking both
    // texts here makes a failed login show up in the helper and not later in the test.
    EXPECT_THAT(p->Ask("m", "Select an option:"), HasSubstr("Welcome " + name + "!"));
    EXPECT_THAT(p->Ask("1", "The village green"), HasSubstr("The village green"));
    return p;
  }
};

TEST_F(WebTest, AnswersEachRequestWithItsStatus) {
  Start();
  // One header field of 9000 bytes is more than the server takes, which is what the 431 case
  // needs.
  const std::string big(9000, 'x');
  struct Case {
    // A std::string and not a C string, because one of the requests holds a NUL byte in its path
    // and has to be built with an explicit length.
    std::string request;
    std::string statusLine;
  } const cases[] = {
      {"GET /healthz HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK"},
      {"GET /secret.txt HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /web/index.html HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /../config.kvz HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /%2e%2e/config.kvz HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET /index.html%00 HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 404 Not Found"},
      {"GET http://h/ HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {std::string("GET /\0 HTTP/1.1\r\nHost: h\r\n\r\n", 26), "HTTP/1.1 400 Bad Request"},
      {"GET /\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/0.9\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed"},
      {"DELETE /ws HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
      {"GET / HTTP/1.1\r\nHost: h\r\nX: " + big + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 400 Bad Request"},
      {"GET /ws HTTP/1.1\r\nHost: h\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET /ws HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Version: 13\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"GET /ws HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n",
       "HTTP/1.1 426 Upgrade Required"},
  };
  for (const Case& c : cases) {
    // The added CR LF makes the whole status line count: without it a longer reason phrase with
    // the same beginning would pass. The failure text is cut to 60 characters because one request
    // is over 9000 bytes long.
    EXPECT_THAT(Http(c.request), StartsWith(c.statusLine + "\r\n")) << c.request.substr(0, 60);
  }
}

TEST_F(WebTest, ServesTheClientFilesWithTheirTypesOverOneConnection) {
  Start();
  Peer p(WebPort());
  // Both requests go out in one write, before any answer, and neither asks for a close. The "?v=2"
  // must not take part in finding the file: the answer is still style.css.
  p.Send("GET / HTTP/1.1\r\nHost: h\r\n\r\nGET /style.css?v=2 HTTP/1.1\r\nHost: h\r\n\r\n");
  // The connection stays open, so there is no end to read to. The second file's body is the last
  // thing expected and marks that both answers are in.
  ASSERT_TRUE(p.ReadUntil("body{}"));
  const std::string got = p.Take();
  EXPECT_THAT(got, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(got, HasSubstr("Content-Type: text/html; charset=utf-8\r\n"));
  // One string spans the end of the first answer and the start of the second. It matches only if
  // the body is exactly as long as announced, 37 bytes, and the next status line follows with
  // nothing in between.
  EXPECT_THAT(got, HasSubstr("Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" +
                             std::string(page) + "HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(got, HasSubstr("Content-Type: text/css; charset=utf-8\r\n"));
  EXPECT_THAT(got, HasSubstr("Content-Security-Policy: default-src 'self'"));
}

TEST_F(WebTest, MetricsAnswerLoopbackInPrometheusText) {
  Start();
  // The peer is kept in a variable because the gauges below count it while it is connected; a
  // temporary would be gone before the metrics are read.
  auto player = Enter("Webster");
  player->Say("look");
  const std::string got = Http("GET /metrics HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_THAT(got, StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(got, HasSubstr("Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
  // Alice stands in the world without a connection, and is not in the player list.
  EXPECT_THAT(got, HasSubstr("\nbrenmor_players{state=\"game\"} 1\n"));
  // The request for the metrics also comes in through the web port, yet the count is 1: only the
  // WebSocket player is counted.
  EXPECT_THAT(got, HasSubstr("\nbrenmor_connections{kind=\"web\"} 1\n"));
  EXPECT_THAT(got, HasSubstr("\n# TYPE brenmor_commands_total counter\nbrenmor_commands_total "));
  EXPECT_THAT(got, HasSubstr("\nbrenmor_command_round_trip_seconds_bucket{le=\"+Inf\"} "));
  for (const char* name :
       {"events_pending", "events_run_total", "buffer_pool_capacity", "resident_memory_bytes",
        "uptime_seconds", "saves_total", "save_failures_total"}) {
    // The newline in front ties the name to the start of a line, and the space behind it means
    // that a value follows directly, so neither a comment line nor a longer name can match.
    EXPECT_THAT(got, HasSubstr(std::string("\nbrenmor_") + name + " ")) << name;
  }
}

TEST(WebSiteTest, OriginsAndMetricsAddresses) {
  // Both lists are separated by commas. The origins have a space after the comma and one ends in a
  // slash, which must not matter, and "nonsense" is no address but must not spoil the entry before
  // it.
  const WebSite site(".", "https://play.example.org, http://other:8080/", "192.0.2.7, nonsense",
                     [] { return std::string(); });
  struct Case {
    std::string_view origin, host;
    bool allowed;
  } const cases[] = {
      {"", "anything", true},
      {"http://127.0.0.1:4080", "127.0.0.1:4080", true},
      {"http://LOCALHOST:4080", "localhost:4080", true},
      {"https://mud.example.org", "mud.example.org", true},
      {"https://mud.example.org", "mud.example.org:443", true},
      {"http://127.0.0.1:4081", "127.0.0.1:4080", false},
      {"http://evil.example", "127.0.0.1:4080", false},
      {"null", "127.0.0.1:4080", false},
      {"https://play.example.org", "127.0.0.1:4080", true},
      {"http://other:8080", "127.0.0.1:4080", true},
      {"http://play.example.org", "127.0.0.1:4080", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(site.OriginAllowed(c.origin, c.host), c.allowed) << c.origin << " " << c.host;
  }
  const auto address = [](const char* a) { return boost::asio::ip::make_address(a); };
  EXPECT_TRUE(site.MetricsAllowed(address("127.0.0.1")));
  EXPECT_TRUE(site.MetricsAllowed(address("::1")));
  EXPECT_TRUE(site.MetricsAllowed(address("::ffff:127.0.0.2")));
  EXPECT_TRUE(site.MetricsAllowed(address("192.0.2.7")));
  EXPECT_FALSE(site.MetricsAllowed(address("192.0.2.8")));
  EXPECT_FALSE(site.MetricsAllowed(address("::ffff:192.0.2.8")));
}

TEST_F(WebTest, AWebPlayerPlaysOverTheWire) {
  Start();
  auto p = Connect();
  p->Say("");
  p->Say("account of Webster");
  // The password prompt turns the page's echo off, and the next prompt turns it back on.
  p->Line("password of Webster");
  std::vector<json> frames;
  // Single messages are read here instead of using Say, because the echo switch is a message of
  // its own and the text helpers return only text. An empty result ends the loop too, so a lost
  // connection cannot hang it.
  while (std::optional<json> m = p->Next()) {
    frames.push_back(*m);
    if (m->contains("prompt")) break;
  }
  ASSERT_FALSE(frames.empty());
  // The whole object is compared, so the prompt message may carry no other key.
  EXPECT_EQ(frames.back(), (json{{"prompt", true}}));
  p->Line("password of Webster");
  bool echoOn = false;
  while (std::optional<json> m = p->Next()) {
    // Comparing with the complete object keeps {"echo": false} from counting as the switch back
    // on.
    if (*m == json{{"echo", true}}) echoOn = true;
    if (m->contains("prompt")) break;
  }
  EXPECT_TRUE(echoOn);
  p->Say("Webster");
  EXPECT_THAT(p->Ask("m", "Select an option:"), HasSubstr("Welcome Webster!"));
  const std::string entered = p->Ask("1", "The village green");
  // Exactly what a telnet client gets: line ends as CR LF, the colours as ANSI.
  EXPECT_THAT(entered, HasSubstr("\033[36mThe village green\033[0m\r\nGrass.\r\n"));
  EXPECT_THAT(entered, HasSubstr("\033[35m>"));
  // Lines sent back to back, before any answer, all run in the order sent.
  p->Line("say first");
  p->Line("say second");
  const std::string said = p->Ask("say third", "third");
  // This has to stop the test. If "third" were missing, find would return npos, the largest value
  // there is, and the last comparison below would pass for the wrong reason.
  ASSERT_THAT(said, HasSubstr("third"));
  EXPECT_LT(said.find("first"), said.find("second"));
  EXPECT_LT(said.find("second"), said.find("third"));
  // The page's width folds what it is sent.
  p->Send(json{{"columns", 20}});
  const std::string folded = p->Say("say one two three four five six seven eight");
  EXPECT_THAT(folded, HasSubstr("\r\n"));
  // Walks from one CR LF to the next and measures each line between them; text after the last CR
  // LF is not measured. The 10 extra bytes leave room for colour escapes, which take no column:
  // "\033[36m" and "\033[0m" together are 9 bytes.
  for (std::size_t at = 0, next; (next = folded.find("\r\n", at)) != std::string::npos;
       at = next + 2) {
    EXPECT_LE(next - at, 20u + 10u) << ::testing::PrintToString(folded);  // escapes take none
  }
  EXPECT_THAT(p->Ask("quit", "Select an option:"), HasSubstr("You have been saved."));
  // Sent with Line and not Ask, because no further prompt follows: option 0 ends in a farewell and
  // the close.
  p->Line("0");
  EXPECT_THAT(p->UntilClosed(), HasSubstr("\033[33m\r\nBye bye...\r\n"));
  EXPECT_EQ(p->Closed().code, 1000);
}

TEST_F(WebTest, MessagesOfTheWrongShapeOrSizeCloseWithAReason) {
  Start();
  struct Case {
    std::string message;
    bool binary;
    // 1009 stands for a message that is too big, 1008 for one that breaks the server's rules and
    // 1003 for a kind of data it does not take. The binary case holds valid JSON of the right
    // shape, so only its frame type can be what closes it.
    int code;
  } const cases[] = {
      {json{{"line", std::string(5000, 'a')}}.dump(), false, 1009},
      {"not json", false, 1008},
      {R"({"line": 5})", false, 1008},
      {R"({"line": "look", "columns": 80})", false, 1008},
      {R"(["line", "look"])", false, 1008},
      {R"({"line": "look"})", true, 1003},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh connection, since the one before ended in a close.
    auto p = Connect();
    p->SendRaw(c.message, c.binary);
    p->UntilClosed();
    EXPECT_EQ(p->Closed().code, c.code) << c.message.substr(0, 40) << ": " << p->error.message();
    // A message that is too big has to close with the right code only; a reason text is demanded
    // just for the other codes.
    if (c.code != 1009) {
      EXPECT_FALSE(p->Closed().reason.empty());
    }
  }
}

TEST_F(WebTest, FramesThatBreakTheProtocolCloseWithItsCode) {
  Start();
  using web_peer::Frame;
  // After the opening "{" this makes 4097 bytes in two frames, neither marked as the last. The
  // 1009 must therefore come while the message is still growing and not wait for its end.
  const std::string fourK(4096, 'a');
  struct Case {
    std::string name;
    // Ready-made bytes, since these are frames a well-behaved client would not send. In the first,
    // 0xC3 opens a two-byte UTF-8 sequence but 0x28 cannot continue it. The 2 GB case only
    // announces 2ull << 30 bytes and sends none. The last is a close frame between fragments,
    // which is allowed; its payload 0x03E8 is 1000, the code expected back.
    std::string bytes;
    int code;
  } const cases[] = {
      {"invalid UTF-8", Frame("{\"line\": \"\xC3\x28\"}"), 1007},
      {"unmasked", Frame(R"({"line": "look"})", 1, false, true), 1002},
      {"a 2 GB length", Frame("", 1, false, false, 2ull << 30), 1009},
      {"continuations without end", Frame("{", 1, true) + Frame(fourK, 0, true), 1009},
      {"a continuation with nothing to continue", Frame("x", 0), 1002},
      {"a close mid-message", Frame("{\"line\"", 1, true) + Frame("\x03\xE8", 8), 1000},
  };
  for (const Case& c : cases) {
    auto p = Connect();
    p->SendBytes(c.bytes);
    p->UntilClosed();
    EXPECT_EQ(p->Closed().code, c.code) << c.name;
  }
  // The server is none the worse for it.
  EXPECT_THAT(Enter("Webster")->Say("look"), HasSubstr("The village green"));
}

TEST_F(WebTest, AnotherOriginsPageCannotOpenTheWebSocketUnlessAllowed) {
  config::Server.WebOrigins = "https://play.example.org";
  Start();
  // Despite its name this is a complete origin with scheme and port, the same address the peer
  // connects to, so it passes without being listed.
  const std::string host = "http://127.0.0.1:" + std::to_string(WebPort());
  EXPECT_EQ(WebPeer(WebPort(), "http://evil.example").status, 403);
  // The same host on another port is another origin.
  EXPECT_EQ(WebPeer(WebPort(), "http://127.0.0.1:1").status, 403);
  EXPECT_EQ(WebPeer(WebPort(), host).status, 101);
  EXPECT_EQ(WebPeer(WebPort(), "https://play.example.org").status, 101);
}

TEST_F(WebTest, AFullServerTellsAWebPlayerSoAndCloses) {
  config::Server.MaxPlayers = 1;
  Start();
  auto first = Connect();
  WebPeer second(WebPort());
  // The handshake still succeeds on a full server. The refusal comes afterwards as ordinary game
  // text and a normal close, so that the page can show it.
  ASSERT_TRUE(second.Open());
  EXPECT_THAT(second.UntilClosed(),
              HasSubstr("Server too busy. Please come back in a short while."));
  EXPECT_EQ(second.Closed().code, 1000);
  // The lease came back: another player gets in once the first has gone.
  first->Line("quit");  // at the account prompt, QUIT leaves the server
  EXPECT_THAT(first->UntilClosed(), HasSubstr("Bye bye..."));
  // The first's lease comes back only once its close is done, so the third may have to try
  // again; a try that gets in keeps its lease.
  std::unique_ptr<WebPeer> third;
  EXPECT_TRUE(Eventually([&] {
    // Each try makes a new peer, and the assignment drops the one from the failed try. The peer
    // that gets in lives on in `third`, outside the lambda.
    third = std::make_unique<WebPeer>(WebPort());
    return third->Open() && third->UntilPrompt().find("Hello there.") != std::string::npos;
  }));
}

TEST_F(WebTest, AnIdleWebPlayerIsTimedOutWithTheFarewells) {
  // Set before Start(). The peer then sends nothing after its first prompt, so being idle at the
  // login is already enough to be timed out.
  config::Server.IdleTimeout = 200ms;
  Start();
  auto p = Connect();
  const std::string farewell = p->UntilClosed();
  EXPECT_THAT(farewell, HasSubstr("Idle connection terminated by server."));
  EXPECT_THAT(farewell, HasSubstr("Bye bye..."));
  EXPECT_EQ(p->Closed().code, 1000);
}

TEST_F(WebTest, SayReachesATelnetPlayerAndAWebPlayerAlike) {
  Start();
  auto web = Enter("Webster");
  // Qualified because WebTest::Enter hides the base class's version, which returns a plain player
  // and not a WebPeer.
  auto plain = ServerTest::Enter("Plainer");
  web->Say("say hello from the browser");
  EXPECT_TRUE(plain->ReadUntil("hello from the browser"));
  plain->Say("say hello from telnet");
  std::string heard;
  // What the other player says can arrive after any number of prompts, so the text is gathered
  // over several reads. An empty read ends the loop and leaves the failure to the check below.
  while (heard.find("hello from telnet") == std::string::npos) {
    const std::string more = web->UntilPrompt();
    if (more.empty()) break;
    heard += more;
  }
  EXPECT_THAT(heard, HasSubstr("hello from telnet"));
}

TEST_F(WebTest, HeadersThatComeAByteASecondAreCutByTheRequestDeadline) {
  Start();
  auto player = ServerTest::Enter("Plainer");
  Peer slow(WebPort());
  ASSERT_TRUE(slow.Connected());
  // There is no blank line at the end, so the request never becomes complete. It is 133 bytes
  // long, which limits how many turns the loop below can take one byte each from it.
  const std::string endless = "GET / HTTP/1.1\r\nHost: h\r\nX-Slow: " + std::string(100, 'a');
  // A byte a second, each within any read's patience, for longer than a request may take.
  const auto bytes = static_cast<std::size_t>((requestTimeout + hangGuard).count());
  bool closed = false;
  for (std::size_t i = 0; !closed && i < bytes; ++i) {
    slow.Send(endless.substr(i, 1));
    pollfd p{slow.Fd(), POLLIN, 0};
    // The poll is also the pause between bytes: it waits a full second unless the server sends
    // something or closes.
    if (::poll(&p, 1, 1000) > 0) {
      char byte = 0;
      // Zero is an orderly close and a negative result a reset; both count as cut. A byte that can
      // be read would be an answer, which the next line reports.
      closed = ::recv(slow.Fd(), &byte, 1, 0) <= 0;
      EXPECT_TRUE(closed) << "an answer to half a request";
    }
    // The game goes on meanwhile.
    if (i % 4 == 0) {
      EXPECT_TRUE(player->Ask("look", "The village green")) << i;
    }
  }
  EXPECT_TRUE(closed);
}

TEST_F(WebTest, AWebPlayerWhoNeverReadsIsClosedByTheOutputBoundWhileOthersPlayOn) {
  // Only the output bound may end Bert, however long the test takes.
  ServerTuning tuning;
  // With an hour to wait, the write timeout cannot be what ends the connection during the test.
  tuning.writeTimeout = std::chrono::hours(1);
  Start(std::move(tuning));
  auto cara = ServerTest::Enter("Cara");
  // The small receive buffer makes Bert's side fill up early, so that less output is needed before
  // the server's own buffering grows.
  auto bert = Enter("Bert", 2048);
  // Bert asks for more than he reads, then reads nothing; what Cara's looks tell him passes
  // the bound.
  for (int i = 0; i < 100; ++i) bert->Line("look");
  // The logged text speaks of an i/o timeout even when the output bound did the cutting, so the
  // match cannot tell the two apart; the long writeTimeout above does that.
  const auto bertCut = [](const std::string& m) {
    return m.starts_with("[1] connection error: write tcp ") && m.ends_with(": i/o timeout");
  };
  std::string seen;
  // The kernel sizes the send buffer, which takes what it can of Bert's output first.
  constexpr int mostLooks = 200'000;
  for (int i = 0; i < mostLooks; ++i) {
    ASSERT_TRUE(cara->Ask("look", "The village green")) << i;
    // Take empties Cara's buffer, and the news of Bert's end may be in any of these pieces, so
    // they are kept for the search further down.
    seen += cara->Take();
    // The log is copied and searched only on every hundredth look, as doing so each time would
    // slow down a loop that may run very long.
    if (i % 100 != 0) continue;
    const auto messages = log.Messages();
    if (std::any_of(messages.begin(), messages.end(), bertCut)) break;
  }
  EXPECT_TRUE(WaitForLogMatching(log, bertCut));
  EXPECT_TRUE(WaitForLog(log, "[1] connection closed"));
  const std::string faded = "Bert gives a strangled cry";
  // The cry may already have been taken into `seen` or may still be on its way; only in the second
  // case does this wait for it.
  EXPECT_TRUE(seen.find(faded) != std::string::npos || cara->ReadUntil(faded));
  ASSERT_TRUE(cara->Ask("look", "The village green"));
  // Reading on to the prompt brings in the rest of the room's description. Without it, Bert's name
  // could be missing merely because the text was cut short.
  EXPECT_TRUE(cara->ReadUntil(prompt));
  EXPECT_THAT(cara->Take(), Not(HasSubstr("Bert")));
}

}  // namespace
}  // namespace comms
