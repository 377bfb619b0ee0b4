// The talking and listing commands through the engine: who hears SAY, SHOUT, TELL, WHISPER and
// SNEEZE ring by ring, their refusals, and WHO, COMMANDS and VERSION.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmd/command_fixture.h"
#include "cmd/handlers/version.h"
#include "config/config.h"
#include "config/testing.h"
#include "harness/world.h"
#include "stats/players.h"
#include "support/log_capture.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using harness::ScopedHandler;
using harness::World;

// Here the speaker stands; one move east and west are a quiet neighbour and a crowded one, then
// two and three moves east two more.
class TalkTest : public ::testing::Test {
 protected:
  // Link is called once per pair, yet sound must also travel back along it, as Carol's test from
  // east1 shows. The members below are built before this runs, so Dave already stands in `crowded`
  // and the three fillers make four there, over the limit of 3. `here` holds exactly three players
  // and still counts as quiet, so adding one more to it changes what its listeners read.
  void SetUp() override {
    config::Inventory.CrowdSize = 3;
    world.Link(here, attr::East, east1);
    world.Link(here, attr::West, crowded);
    world.Link(east1, attr::East, east2);
    world.Link(east2, attr::East, east3);
    for (int i = 0; i < 3; ++i) world.Player("Filler", crowded);
  }
  // CrowdSize is process-wide, so a changed limit would carry over into later tests.
  void TearDown() override { config::ResetDefaults(); }

  // Must stay the first member: the initialisers below call it, and members are built in order of
  // declaration.
  World world;
  attr::ThingPtr here = world.Location("Here");
  attr::ThingPtr east1 = world.Location("One east");
  attr::ThingPtr crowded = world.Location("One west");
  attr::ThingPtr east2 = world.Location("Two east");
  attr::ThingPtr east3 = world.Location("Three east");
  attr::ThingPtr alice = world.Player("Alice", here, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", here, {"BOB"});
  attr::ThingPtr hal = world.Player("Hal", here, {"HAL"});
  attr::ThingPtr carol = world.Player("Carol", east1, {"CAROL"});
  attr::ThingPtr dave = world.Player("Dave", crowded, {"DAVE"});
  attr::ThingPtr frank = world.Player("Frank", east2, {"FRANK"});
  attr::ThingPtr gina = world.Player("Gina", east3, {"GINA"});
};

// Every line is spoken by Alice in `here` and compared with the exact text at each distance: Bob
// and Hal beside her, Carol and Dave one move away, Frank two, Gina three.
TEST_F(TalkTest, EachCommandReachesItsRings) {
  struct reach {
    std::string line;
    // Rounds the engine is expected to need, as reported by RunLine. It does not simply follow the
    // distance heard: SHOUT and SNEEZE both reach Frank, yet take 3 and 4.
    int rounds;
    std::string alice;
    std::map<std::string, std::string> heard;  // by name; everyone else hears nothing
  };
  const std::vector<reach> cases{
      {"say The Cat is IN the hat",
       3,
       green("You say: The Cat is IN the hat"),
       {{"Bob", yellow("Alice says: The Cat is IN the hat")},
        {"Hal", yellow("Alice says: The Cat is IN the hat")},
        {"Carol", yellow("You hear talking nearby.")}}},
      {"\" well met",
       3,
       green("You say: well met"),
       {{"Bob", yellow("Alice says: well met")},
        {"Hal", yellow("Alice says: well met")},
        {"Carol", yellow("You hear talking nearby.")}}},
      {"shout Help me",
       3,
       green("You shout: Help me"),
       {{"Bob", yellow("Alice shouts: Help me")},
        {"Hal", yellow("Alice shouts: Help me")},
        {"Carol", yellow("You hear someone shout: Help me")},
        {"Frank", yellow("You hear shouting nearby.")}}},
      {"tell bob the Password",
       3,
       green("You say to Bob: the Password"),
       {{"Bob", yellow("Alice says to you: the Password")},
        {"Hal", yellow("Alice says to Bob: the Password")},
        {"Carol", yellow("You hear talking nearby.")}}},
      {"talk to bob about it",
       3,
       green("You say to Bob: about it"),
       {{"Bob", yellow("Alice says to you: about it")},
        {"Hal", yellow("Alice says to Bob: about it")},
        {"Carol", yellow("You hear talking nearby.")}}},
      {"whisper bob the Password",
       2,
       green("You whisper to Bob: the Password"),
       {{"Bob", yellow("Alice whispers to you: the Password")},
        {"Hal", yellow("Alice whispers something to Bob.")}}},
      {"sneeze loudly",
       4,
       green("You sneeze. Aaahhhccchhhooo!"),
       {{"Bob", yellow("You see Alice sneeze.")},
        {"Hal", yellow("You see Alice sneeze.")},
        {"Carol", yellow("You hear a loud sneeze.")},
        {"Frank", yellow("You hear a sneeze.")}}},
  };
  // All six are checked after every line, so silence is tested too. Dave and Gina appear in no
  // `heard` map: he is next door but in a crowd, she is out of range even for SNEEZE.
  const std::map<std::string, attr::ThingPtr> listeners{{"Bob", bob},     {"Hal", hal},
                                                        {"Carol", carol}, {"Dave", dave},
                                                        {"Frank", frank}, {"Gina", gina}};
  // Nothing is cleared between cases, so the exact comparisons depend on Output emptying what it
  // returns.
  for (const reach& c : cases) {
    const Ran ran = RunLine(alice, c.line);
    EXPECT_TRUE(ran.ok) << c.line;
    EXPECT_EQ(ran.rounds, c.rounds) << c.line;
    EXPECT_EQ(world.Output(alice), toActor(c.alice)) << c.line;
    for (const auto& [name, player] : listeners) {
      const auto heard = c.heard.find(name);
      // A missing name expects a bare empty string, not an empty message wrapped by toOther.
      EXPECT_EQ(world.Output(player), heard == c.heard.end() ? "" : toOther(heard->second))
          << c.line << ": " << name;
    }
  }
}

// Carol has nobody beside her in east1, so her own reply changes, but the ring one move out still
// hears her.
TEST_F(TalkTest, AloneStillHeardNextDoor) {
  RunLine(carol, "say anyone there?");
  EXPECT_EQ(world.Output(carol), toActor(yellow("Talking to yourself again?")));
  // Alice and Bob are one move west and Frank is one move east, so both directions are covered.
  for (const attr::ThingPtr& p : {alice, bob, frank}) {
    EXPECT_EQ(world.Output(p), toOther(yellow("You hear talking nearby.")));
  }
  // Gina is two moves from Carol, beyond the reach of SAY.
  EXPECT_EQ(world.Output(gina), "");
}

TEST_F(TalkTest, Refusals) {
  struct refusal {
    std::string line;
    std::string alice;
  };
  // An article alone is nothing to say, so "say the" fails like "say", although "say The Cat is IN
  // the hat" is repeated whole. Names come back in capitals however they were typed. Carol is
  // refused just like the unknown Zed, because only those in the speaker's own location can be
  // addressed.
  for (const refusal& r : {
           refusal{"say", yellow("What did you want to say?")},
           refusal{"say the", yellow("What did you want to say?")},
           refusal{"shout", yellow("You go to shout something...")},
           refusal{"tell", yellow("You go to tell someone something...")},
           refusal{"talk", yellow("Who did you want to talk to?")},
           refusal{"tell zed hello", red("There is no 'ZED' here to talk to.")},
           refusal{"talk zed", red("There is no 'ZED' here to talk to.")},
           refusal{"tell carol hello", red("There is no 'CAROL' here to talk to.")},
           refusal{"tell bob", red("What did you want to tell Bob?")},
           refusal{"talk to bob", yellow("What did you want say to Bob?")},
           refusal{"whisper", yellow("You go to whisper something to someone...")},
           refusal{"whisper zed hello", red("There is no 'ZED' here to whisper to.")},
           refusal{"whisper bob", red("What did you want to whisper to Bob?")},
       }) {
    // A refusal must be decided before anything is sent: Bob and Hal would see a premature
    // message, and Carol would hear talking nearby.
    EXPECT_FALSE(RunLine(alice, r.line).ok) << r.line;
    EXPECT_EQ(world.Output(alice), toActor(r.alice)) << r.line;
    for (const attr::ThingPtr& p : {bob, hal, carol}) EXPECT_EQ(world.Output(p), "") << r.line;
  }
}

TEST_F(TalkTest, TellAddressesTheLastOfThoseWhoAnswerToTheName) {
  // Bobby is the fourth player in `here`. Under SetUp's limit of 3 that would make it a crowd, so
  // the limit goes up before the line runs.
  config::Inventory.CrowdSize = 10;
  const attr::ThingPtr bobby = world.Player("Bobby", here, {"BOB"});
  RunLine(alice, "tell bob hi");
  EXPECT_EQ(world.Output(bobby), toOther(yellow("Alice says to you: hi")));
  // Bob answers to the same alias but came earlier, so he reads the bystander's version.
  EXPECT_EQ(world.Output(bob), toOther(yellow("Alice says to Bobby: hi")));
}

TEST_F(TalkTest, WhoListsTheOthersInTheGame) {
  // Declared before `players`, so it is destroyed after it and still captures while the destructor
  // removes the players.
  const testing_support::LogCapture log;
  // The fixture's players exist by now but are not in the game's list until stats::Add. The counts
  // below rely on starting from zero.
  ASSERT_EQ(stats::Len(), 0u);
  // The list outlives the test, so the destructor takes out whoever was added, and does so before
  // the fixture and its world go.
  struct cleanup {
    ~cleanup() {
      for (const attr::ThingPtr& p : added) stats::Remove(p);
    }
    std::vector<attr::ThingPtr> added;
  } players;
  const auto enter = [&](const attr::ThingPtr& p) {
    stats::Add(p);
    players.added.push_back(p);
  };
  // Bob and Hal stand beside Alice but are not entered, so WHO calls her alone.
  enter(alice);
  RunLine(alice, "who");
  EXPECT_EQ(world.Output(alice), toActor(yellow("You are all alone in this world.")));
  EXPECT_EQ(world.Output(bob), "");
  // Gina is three moves away and is listed all the same: the list ignores distance. The notice
  // goes by place instead, so Bob reads it without being entered.
  enter(gina);
  EXPECT_TRUE(RunLine(alice, "who").ok);
  EXPECT_EQ(world.Output(alice), toActor("Gina\n\nThere is currently 1 other player."));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice concentrate for a moment.")));
  enter(bob);
  RunLine(alice, "who");
  // Names follow the order of entry, Gina before Bob, and the asker is left out.
  EXPECT_EQ(world.Output(alice), toActor("Gina\nBob\n\nThere are currently 2 other players."));
}

TEST_F(TalkTest, CommandsListsEveryPlayersWordDownTheColumns) {
  // The words of commands still to come stand in, so the list is the whole table's.
  const ScopedHandler later({"CLOSE", "OPEN", "PUT", "READ", "TAKE", "WHICH"}, [](state&) {});
  // Pads each word to 11 columns with the visible space symbol, the last in a row included: "WHO"
  // gets eight, "SOUTHEAST" two. The symbol takes several bytes in UTF-8, so the padding is
  // counted by `n`, not by the line's size.
  const auto row = [](std::initializer_list<std::string_view> words) {
    std::string line;
    for (const std::string_view w : words) {
      line += w;
      for (std::size_t n = w.size(); n < 11; ++n) line += "\u2420";
    }
    return line;
  };
  EXPECT_TRUE(RunLine(alice, "commands").ok);
  // The order runs down each column: 57 words in nine rows fill six columns and leave three words
  // for the seventh. One new command word shifts everything sorted after it. Scripting words such
  // as $ACT are not listed.
  EXPECT_EQ(world.Output(alice),
            toActor(lines({
                row({"\"", "EQ", "INV", "NORTHWEST", "SAY", "TALK", "WHISPER"}),
                row({"/PROMPT", "EQUIPMENT", "INVENTORY", "NW", "SE", "TELL", "WHO"}),
                row({"CLOSE", "EXAM", "JUNK", "OPEN", "SHOUT", "U", "WIELD"}),
                row({"COMMANDS", "EXAMINE", "L", "PUT", "SNEEZE", "UP"}),
                row({"D", "EXITS", "LOOK", "QUIT", "SOUTH", "VERSION"}),
                row({"DOWN", "GET", "N", "READ", "SOUTHEAST", "W"}),
                row({"DROP", "HELP", "NE", "REMOVE", "SOUTHWEST", "WEAR"}),
                row({"E", "HIT", "NORTH", "S", "SW", "WEST"}),
                row({"EAST", "HOLD", "NORTHEAST", "SAVE", "TAKE", "WHICH"}),
            })));
  EXPECT_EQ(world.Output(bob), "");
}

TEST_F(TalkTest, VersionNamesTheReleaseAndTheCompiler) {
  EXPECT_TRUE(RunLine(alice, "version").ok);
  // An empty commit would still satisfy the pattern below, so it is ruled out first.
  EXPECT_FALSE(commit.empty());
  // The compiler's version varies between builds, so this is a pattern with the colour codes and
  // prompt written out. MatchesRegex must match the whole output, so nothing may follow the
  // prompt.
  EXPECT_THAT(world.Output(alice),
              ::testing::MatchesRegex("\033\\[33mVersion " + commit +
                                      ", built with (gcc|clang) version [0-9]+\\.[0-9]+\\.[0-9]+"
                                      "\n\033\\[35m>"));
}

}  // namespace
}  // namespace cmd::handlers
