// Colour off and screen readers over real sockets: /colour off leaves no escape byte in
// anything sent, front end, prompt and farewells included, and is saved with the player; a
// screen reader's client starts without colour and hears the prompt only after the answer to
// its own line.

#include "comms/colour.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "comms/fixture.h"
#include "text/fold.h"

namespace comms {
namespace {

using namespace fixture;
using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string ga = "\xFF\xF9"s;
const std::string esc = "\033";

TEST(StripEscapesTest, RemovesWhatTheFoldGivesNoWidth) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\033[35m>", ">"},
      {"\033[1;31mred\033[0m and not", "red and not"},
      {"cut \033[3", "cut "},    // a sequence the text ends in
      {"a\033[3\nb", "a\nb"},    // a line feed ends one and stays
      {"\033[3\033[32mx", "x"},  // a new escape starts over
      {"\033\033\033", ""},      // escapes alone
      {"\033[31m\u00e9t\u00e9", "\u00e9t\u00e9"},
  };
  for (const Case& c : cases) {
    const std::string got = StripEscapes(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_EQ(got.find('\033'), std::string::npos);
  }
  // The width folded for is the width sent.
  const std::string long_ = "\033[33mword \033[0mword word word word word word word \033[31mend";
  EXPECT_EQ(StripEscapes(text::Fold(long_, 20)), text::Fold(StripEscapes(long_), 20));
}

class ColourTest : public ServerTest {
 protected:
  ColourTest() { config::Server.Telnet = true; }
};

TEST_F(ColourTest, ColourOffSendsNoEscapeAndIsSavedWithThePlayer) {
  Start();
  auto p = Connect();
  const std::string off = p->Say("/colour off", ga);
  EXPECT_THAT(off, HasSubstr("Colour is off."));
  std::string seen = off;
  for (const std::string& line : {""s, "account of Bob"s, "password of Bob"s, "password of Bob"s,
                                  "Bob"s, "m"s, "1"s, "look"s}) {
    seen += p->Say(line, ga);
  }
  EXPECT_THAT(seen, HasSubstr("The village green"));
  EXPECT_THAT(seen, Not(HasSubstr(esc)));
  // On again in the game, and off: the choice goes with the player.
  EXPECT_THAT(p->Say("/COLOR on", ga), HasSubstr(esc));
  EXPECT_THAT(p->Say("/colour", ga), HasSubstr("Usage: /colour on|off"));
  seen = p->Say("/colour off", ga);
  seen += p->Say("quit", ga);
  p->Send("0\n");
  ASSERT_TRUE(p->ReadToEnd());
  seen += p->Take();
  EXPECT_THAT(seen, HasSubstr("Bye bye"));
  EXPECT_THAT(seen, Not(HasSubstr(esc)));

  // A new connection has colour until the login reads the choice.
  auto q = Connect();
  seen.clear();
  for (const std::string& line : {"account of Bob"s, "password of Bob"s, "1"s}) {
    seen += q->Say(line, ga);
  }
  ASSERT_THAT(seen, HasSubstr("Welcome back"));
  EXPECT_THAT(seen.substr(seen.find("Welcome back")), Not(HasSubstr(esc)));
}

TEST_F(ColourTest, AScreenReaderStartsWithoutColourAndHearsPromptsOnlyForItsOwnLines) {
  Start();
  const std::string mtts = "\xFF\xFB\x18"s + "\xFF\xFA\x18\x00Mudlet\xFF\xF0"s +
                           "\xFF\xFA\x18\x00"
                           "ANSI\xFF\xF0"s +
                           "\xFF\xFA\x18\x00MTTS 65\xFF\xF0"s;  // ANSI and screen reader
  auto bob = Enter("Bob", 0, mtts, ga);
  bob->Take();
  harness::World::Parse(alice, "say hello");
  ASSERT_TRUE(bob->ReadUntil("Alice says: hello"));
  bob->Send("look\n");
  ASSERT_TRUE(bob->ReadUntil(ga));
  const std::string got = bob->Take();
  ASSERT_THAT(got, HasSubstr("The village green"));
  EXPECT_THAT(got, Not(HasSubstr(esc)));
  // One prompt: the look's, after its description; none after what Alice said.
  EXPECT_EQ(got.find(ga), got.size() - ga.size()) << got;
  const std::string heard = got.substr(0, got.find("The village green"));
  EXPECT_THAT(heard, Not(HasSubstr(">")));
  EXPECT_THAT(got.substr(got.find("The village green")), HasSubstr(">"));
}

}  // namespace
}  // namespace comms
