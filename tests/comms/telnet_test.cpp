// Telnet for MUD clients: what the server offers, echo off while a password is typed, the
// mark at the end of every prompt, folding to the reported width, the client's name and
// abilities, the status told to MUD listings, and protocol bytes that never reach the game.

#include "comms/telnet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "comms/fixture.h"
#include "comms/status.h"
#include "config/release.h"
#include "stats/players.h"

namespace comms {
namespace {

using namespace fixture;
using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string offers(telnetOffers);
const std::string willTtype = "\xFF\xFB\x18"s;
const std::string ttypeSend = "\xFF\xFA\x18\x01\xFF\xF0"s;
const std::string doMssp = "\xFF\xFD\x46"s;
const std::string msspBegin = "\xFF\xFA\x46"s;
const std::string se = "\xFF\xF0"s;
const std::string ga = "\xFF\xF9"s;
const std::string eor = "\xFF\xEF"s;
const std::string doEcho = "\xFF\xFD\x01"s;
const std::string dontEcho = "\xFF\xFE\x01"s;
const std::string willEcho = "\xFF\xFB\x01"s;
const std::string wontEcho = "\xFF\xFC\x01"s;
constexpr std::string_view passwordPrompt =
    "\033[0mEnter the password for your account ID or just press enter to cancel:\r\n";
constexpr std::string_view incorrect = "\033[31mAcount ID or password is incorrect.\r\n\033[0m\r\n";

// IAC SB NAWS with `width` and 24 lines, IAC SE.
std::string naws(int width) {
  return "\xFF\xFA\x1F"s + static_cast<char>(width >> 8) + static_cast<char>(width & 0xFF) +
         "\x00\x18\xFF\xF0"s;
}

// IAC SB TTYPE IS `answer` IAC SE.
std::string ttypeIs(std::string_view answer) {
  return "\xFF\xFA\x18\x00"s + std::string(answer) + se;
}

// How often `part` occurs in `text`.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The variables of the MSSP table at the start of `bytes` (IAC SB MSSP ... IAC SE), in order.
std::vector<std::pair<std::string, std::string>> msspTable(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> vars;
  if (!bytes.starts_with(msspBegin)) return vars;
  const std::size_t end = bytes.find(se);
  if (end == std::string::npos) return vars;
  const std::string body = bytes.substr(msspBegin.size(), end - msspBegin.size());
  for (std::size_t at = 0; at < body.size();) {
    if (body[at] != '\x01') return {};
    const std::size_t val = body.find('\x02', at);
    if (val == std::string::npos) return {};
    std::size_t next = body.find('\x01', val);
    if (next == std::string::npos) next = body.size();
    vars.emplace_back(body.substr(at + 1, val - at - 1), body.substr(val + 1, next - val - 1));
    at = next;
  }
  return vars;
}

// The widths of the lines of `text` as they show: escape sequences take no room.
std::vector<std::size_t> widths(const std::string& text) {
  std::vector<std::size_t> out{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\033') {
      i = text.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (text.compare(i, 2, "\r\n") == 0) {
      out.push_back(0);
      ++i;
      continue;
    }
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++out.back();
  }
  return out;
}

class TelnetTest : public ServerTest {
 protected:
  TelnetTest() { config::Server.Telnet = true; }
};

TEST_F(TelnetTest, OffersItsOptionsAndMarksEveryPrompt) {
  Start();
  Peer p(Port());
  ASSERT_TRUE(p.ReadUntil(std::string(prompt) + ga));
  EXPECT_EQ(p.Take(), offers + "\033[0mHello there.\r\n" + std::string(accountPrompt) + "\r\n" +
                          std::string(prompt) + ga);
  // Once the client agrees to EOR, prompts end with it instead.
  p.Send("\xFF\xFD\x19"s);
  p.Send("\n");
  ASSERT_TRUE(p.ReadUntil(std::string(prompt) + eor));
  EXPECT_THAT(p.Take(), Not(HasSubstr(ga)));
  // The farewell is no prompt. (The empty line led to a new account; another cancels it.)
  p.Send("\nquit\n");
  ASSERT_TRUE(p.ReadToEnd());
  EXPECT_TRUE(p.Take().ends_with(std::string(prompt) + eor + std::string(bye)));
}

TEST_F(TelnetTest, EchoIsOffWhileAPasswordIsTyped) {
  Start();
  const struct {
    std::string answer;  // the client's answer to WILL ECHO
    std::string after;   // what follows the password
  } cases[] = {
      {doEcho, wontEcho + "\r\n"},  // the client hid the line and its line end
      {dontEcho, wontEcho},         // the client echoed it itself
  };
  for (const auto& c : cases) {
    auto p = Connect();
    ASSERT_TRUE(p->Ask("someone", std::string(prompt) + ga));
    EXPECT_EQ(p->Take(), willEcho + std::string(passwordPrompt) + std::string(prompt) + ga);
    p->Send(c.answer);
    ASSERT_TRUE(p->Ask("a secret", std::string(prompt) + ga));
    EXPECT_EQ(p->Take(), c.after + std::string(incorrect) + std::string(accountPrompt) + "\r\n" +
                             std::string(prompt) + ga);
  }
}

TEST_F(TelnetTest, EveryPasswordPromptHidesTheInputWhateverTheClientAnswers) {
  Start();
  auto p = Connect();
  p->Say("");
  ASSERT_TRUE(p->Ask("an account for me", "cancel:"));
  EXPECT_TRUE(p->Take().starts_with(willEcho));
  p->Send(doEcho);
  // The client does not answer the WONT that follows (as TinTin++ does not): the confirming
  // prompt still asks for the input to be hidden.
  ASSERT_TRUE(p->Ask("a long password", "cancel:"));
  EXPECT_TRUE(
      p->Take().starts_with(wontEcho + "\r\n" + willEcho + "\033[0mEnter your password again"));
  ASSERT_TRUE(p->Ask("a long password", "cancel:"));
  EXPECT_TRUE(p->Take().starts_with(wontEcho + "\r\n\033[0mEnter a name"));
}

TEST_F(TelnetTest, OutputIsFoldedToTheReportedWidth) {
  Start();
  // The lines are as wide as the width allows and wider than the next width down.
  const struct {
    int reported;
    std::size_t most, beyond;
  } cases[] = {
      {40, 40, 20},
      {5, Telnet::minColumns, 5},
      {1000, Telnet::maxColumns, 80},
      {0, 80, 40},  // the client does not know
  };
  for (const auto& c : cases) {
    auto p = Connect();
    // Cut into single bytes, as a slow network may deliver it.
    for (const char b : "\xFF\xFB\x1F"s + naws(c.reported)) p->Send(std::string(1, b));
    // The explanation of a new account is long enough to fold at any of these widths.
    ASSERT_TRUE(p->Ask("", std::string(prompt) + ga));
    const std::vector<std::size_t> w = widths(p->Take());
    const std::size_t widest = *std::max_element(w.begin(), w.end());
    EXPECT_LE(widest, c.most) << c.reported;
    EXPECT_GT(widest, c.beyond) << c.reported;
  }
}

TEST_F(TelnetTest, ProtocolBytesNeverReachTheGame) {
  Start();
  auto bob = Enter("Bob");
  for (const std::string& typed : {
           "lo\xFF\xFFok"s,                  // an escaped 255 is data, and not UTF-8
           "\xFF\xF1lo\xFF\xF4ok"s,          // NOP, interrupt
           "lo\xFF\xFA\x18junk\xFF\xF0ok"s,  // a subnegotiation in the middle of a line
           "\xFF\xFB\x18\xFF\xFD\x03look"s,  // offers the server never asked for
       }) {
    EXPECT_TRUE(bob->Ask(typed, "The village green")) << typed;
  }
  // Requests for options the server does not offer are refused, never taken up.
  bob->Take();
  bob->Send("\xFF\xFD\x01\xFF\xFD\x03"s);
  ASSERT_TRUE(bob->ReadUntil("\xFF\xFC\x03"s));
  EXPECT_EQ(bob->Take(), "\xFF\xFC\x01\xFF\xFC\x03"s);
}

TEST_F(TelnetTest, ACompressingClientIsDropped) {
  Start();
  auto p = Connect();
  p->Send("\xFF\xFA\x56\xFF\xF0"s + std::string(1000, '\x78'));
  EXPECT_TRUE(p->ReadToEnd());
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
  EXPECT_LOG(log, "[0] connection error: telnet: client compression refused");
}

TEST_F(TelnetTest, AsksTheTerminalTypeThreeTimes) {
  Start();
  auto p = Connect();
  p->Send(willTtype);
  ASSERT_TRUE(p->ReadUntil(ttypeSend));
  EXPECT_EQ(p->Take(), ttypeSend);
  p->Send(ttypeIs("Mudlet 4.17"));
  ASSERT_TRUE(p->ReadUntil(ttypeSend));
  EXPECT_EQ(p->Take(), ttypeSend);
  EXPECT_TRUE(WaitForLog(log, "[0] client: Mudlet 4.17"));
  p->Send(ttypeIs("ANSI-TRUECOLOR"));
  ASSERT_TRUE(p->ReadUntil(ttypeSend));
  EXPECT_EQ(p->Take(), ttypeSend);
  // The third answer is the last asked for: the line that follows gets its answer and no
  // fourth question.
  p->Send(ttypeIs("MTTS 2349"));
  ASSERT_TRUE(p->Ask("", std::string(prompt) + ga));
  EXPECT_THAT(p->Take(), Not(HasSubstr(ttypeSend)));
  // A client listing its one terminal type says it again: that ends the list.
  auto q = Connect();
  q->Send(willTtype + ttypeIs("TINTIN++"));
  ASSERT_TRUE(q->ReadUntil(ttypeSend + ttypeSend));
  q->Take();
  q->Send(ttypeIs("TINTIN++"));
  ASSERT_TRUE(q->Ask("", std::string(prompt) + ga));
  EXPECT_THAT(q->Take(), Not(HasSubstr(ttypeSend)));
  EXPECT_TRUE(WaitForLog(log, "[1] client: TINTIN++"));
}

TEST_F(TelnetTest, AClientAnsweringAHundredTimesIsHeardThreeTimes) {
  Start();
  auto p = Connect();
  std::string flood;
  for (int i = 0; i < 100; ++i) {
    flood += willTtype + ttypeIs("client number " + std::to_string(i));
  }
  p->Send(flood);
  ASSERT_TRUE(p->Ask("", std::string(prompt) + ga));
  EXPECT_EQ(count(p->Take(), ttypeSend), 3U);
  // The empty line led to a new account; another cancels it.
  p->Send("\nquit\n");
  ASSERT_TRUE(p->ReadToEnd());
  ASSERT_TRUE(WaitForLog(log, "[0] connection closed"));
  std::vector<std::string> lines;
  for (const std::string& m : log.Messages()) {
    if (m.starts_with("[0] client")) lines.push_back(m);
  }
  EXPECT_EQ(lines, std::vector<std::string>{"[0] client: client number 0"});
}

TEST_F(TelnetTest, TellsMUDListingsAboutTheServerOnce) {
  config::Server.Name = "The \xFF\xFFVale\x01";  // neither IAC nor a mark can get into the table
  config::Server.Contact = "keeper@example.org";
  Start();
  auto p = Connect();
  const auto before = std::chrono::system_clock::now();
  p->Send(doMssp);
  ASSERT_TRUE(p->ReadUntil(se));
  const std::string sent = p->Take();
  EXPECT_TRUE(sent.ends_with(se));
  auto vars = msspTable(sent);
  ASSERT_EQ(vars.size(), 17U) << sent;
  // The start time is the process's, in Unix seconds.
  EXPECT_EQ(vars[2].first, "UPTIME");
  const long long started = std::stoll(vars[2].second);
  EXPECT_GT(started, 0);
  EXPECT_LE(started,
            std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count());
  vars[2].second = "";
  const std::vector<std::pair<std::string, std::string>> expected{
      {"NAME", "The Vale"},
      {"PLAYERS", std::to_string(stats::Len())},
      {"UPTIME", ""},
      {"CODEBASE", "brenmor " + config::commit},
      {"PORT", "4001"},
      {"CONTACT", "keeper@example.org"},
      {"LANGUAGE", "English"},
      {"FAMILY", "Custom"},
      {"GENRE", "Fantasy"},
      // This process loaded no zones of its own.
      {"AREAS", "0"},
      {"ROOMS", "0"},
      {"OBJECTS", "0"},
      {"ANSI", "1"},
      {"UTF-8", "1"},
      {"GMCP", "1"},
      {"MCCP", "1"},
      {"SSL", "0"},
  };
  EXPECT_EQ(vars, expected);
  // Asked again, it is not sent again; refused, nothing is answered.
  std::string again;
  for (int i = 0; i < 1000; ++i) again += doMssp + "\xFF\xFE\x46"s;
  p->Send(again);
  ASSERT_TRUE(p->Ask("", std::string(prompt) + ga));
  EXPECT_THAT(p->Take(), Not(HasSubstr(msspBegin)));
}

TEST_F(TelnetTest, FlappingOptionsGetsNoMoreThanARefusalEach) {
  Start();
  auto p = Connect();
  std::string flaps;
  for (int i = 0; i < 1000; ++i) {
    flaps += "\xFF\xFD\x19\xFF\xFE\x19"s;  // DO EOR, DONT EOR: agreed and taken back
    flaps += "\xFF\xFB\x1F\xFF\xFC\x1F"s;  // WILL NAWS, WONT NAWS
    flaps += "\xFF\xFB\x18\xFF\xFC\x18"s;  // WILL TTYPE, WONT TTYPE
    flaps += "\xFF\xFD\x03\xFF\xFE\x03"s;  // DO SGA, DONT SGA: not offered
  }
  p->Send(flaps);
  ASSERT_TRUE(p->Ask("", std::string(prompt) + ga));
  std::string want = ttypeSend;
  for (int i = 0; i < 1000; ++i) want += "\xFF\xFC\x03"s;
  const std::string got = p->Take();
  EXPECT_TRUE(got.starts_with(want + "\033[0m")) << got.substr(0, 64);
  // EOR was taken back last: prompts end with GA.
  EXPECT_TRUE(got.ends_with(std::string(prompt) + ga));
  EXPECT_THAT(got.substr(want.size()), Not(HasSubstr("\xFF\xFC"s)));
}

TEST_F(TelnetTest, ASubnegotiationTooLongEndsTheConnection) {
  Start();
  auto other = Connect();
  for (const std::size_t length : {std::size_t{20000}, std::size_t{4} << 20}) {
    auto p = Connect();
    // It never ends: the close does not wait for its end, nor for the idle time-out.
    p->Send("\xFF\xFA\x18\x00"s + std::string(length, 'a'));
    EXPECT_TRUE(p->ReadToEnd());
    // None of it reached the game as a line.
    EXPECT_THAT(p->Take(), Not(HasSubstr("You type too much")));
  }
  EXPECT_TRUE(WaitForLog(log, "[2] connection closed"));
  for (const std::string seq : {"[1]", "[2]"}) {
    std::vector<std::string> lines;
    for (const std::string& m : log.Messages()) {
      if (m.starts_with(seq) && m != seq + " connection closed") lines.push_back(m);
    }
    EXPECT_EQ(lines,
              std::vector<std::string>{seq + " connection error: telnet: subnegotiation too long"});
  }
  // The others play on.
  EXPECT_TRUE(other->Ask("", std::string(prompt) + ga));
}

TEST(TelnetAbilitiesTest, TheThirdAnswerGivesTheMTTSBits) {
  Telnet t(80);
  t.Start();
  // No status: no MSSP; GMCP is always offered.
  EXPECT_EQ(t.TakeOutput(), "\xFF\xFB\x19\xFF\xFD\x1F\xFF\xFD\x18\xFF\xFB\xC9"s);
  char data[256];
  const std::string answers = willTtype + ttypeIs("MUSHclient") + ttypeIs("XTERM") +
                              ttypeIs("MTTS 69") + ttypeIs("MTTS 69");
  EXPECT_EQ(t.Receive(answers, data), 0U);
  EXPECT_EQ(t.TakeOutput(), ttypeSend + ttypeSend + ttypeSend);
  EXPECT_EQ(t.ClientName(), "MUSHclient");
  EXPECT_EQ(t.TerminalType(), "XTERM");
  EXPECT_EQ(t.Abilities(), 69U);
  EXPECT_TRUE(t.Ansi());
  EXPECT_TRUE(t.Utf8());
  EXPECT_FALSE(t.Colors256());
  EXPECT_TRUE(t.ScreenReader());
  // Without a status source, MSSP is refused like any option not offered.
  t.Receive(doMssp, data);
  EXPECT_EQ(t.TakeOutput(), "\xFF\xFC\x46"s);
}

TEST(TelnetAbilitiesTest, WithoutMTTSTheTerminalTypeTellsWhatItCan) {
  const struct {
    std::string terminal, third;
    std::uint32_t abilities;
  } cases[] = {
      {"XTERM-256COLOR", "XTERM-256COLOR", mtts::ansi | mtts::colors256},
      {"ansi", "ansi", mtts::ansi},
      {"ANSI-TRUECOLOR", "MTTS 99999999999", mtts::ansi | mtts::colors256 | mtts::truecolor},
      {"DUMB", "MTTS 12x", 0},
  };
  for (const auto& c : cases) {
    Telnet t(80);
    char data[256];
    t.Receive(willTtype + ttypeIs("client") + ttypeIs(c.terminal) + ttypeIs(c.third), data);
    EXPECT_EQ(t.Abilities(), c.abilities) << c.terminal;
    EXPECT_EQ(t.TerminalType(), c.terminal);
  }
}

TEST(TelnetAbilitiesTest, OnlyAnswersToQuestionsCount) {
  Telnet t(80);
  char data[256];
  // Unasked, and then an answer of control bytes and more than is kept.
  t.Receive(ttypeIs("unasked"), data);
  EXPECT_EQ(t.ClientName(), "");
  t.Receive(willTtype + ttypeIs("\x1B[31m" + std::string(200, 'n')) + ttypeIs(""), data);
  EXPECT_EQ(t.ClientName(), "[31m" + std::string(Telnet::maxTerminalName - 4, 'n'));
  EXPECT_EQ(t.TerminalType(), "");
  EXPECT_EQ(t.TakeOutput(), ttypeSend + ttypeSend + ttypeSend);
}

TEST(EscapeIACTest, DoublesEveryIAC) {
  EXPECT_EQ(EscapeIAC("a\xFF"
                      "b\xFF\xFF"),
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF");
  EXPECT_EQ(EscapeIAC(""), "");
}

}  // namespace
}  // namespace comms
