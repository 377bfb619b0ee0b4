// Telnet for MUD clients: what the server offers, echo off while a password is typed, the
// mark at the end of every prompt, folding to the reported width, and protocol bytes that
// never reach the game.

#include "comms/telnet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "comms/fixture.h"

namespace comms {
namespace {

using namespace fixture;
using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string offers = "\xFF\xFB\x19\xFF\xFD\x1F"s;  // WILL EOR, DO NAWS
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

TEST(EscapeIACTest, DoublesEveryIAC) {
  EXPECT_EQ(EscapeIAC("a\xFF"
                      "b\xFF\xFF"),
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF");
  EXPECT_EQ(EscapeIAC(""), "");
}

}  // namespace
}  // namespace comms
