// READ and WHICH through the engine: the exact bytes for the actor and the onlookers.

#include <gtest/gtest.h>

#include <string>

#include "attr/writing.h"
#include "cmd/command_fixture.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using harness::World;

// Alice acts and bob looks on from the same room, so every command can be checked from both sides.
// Output() gives only what arrived since it was last asked, which is why each command's text can
// be compared on its own.
class ReadWhichTest : public ::testing::Test {
 protected:
  World world;
  attr::ThingPtr hall = world.Location("The hall");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
};

TEST_F(ReadWhichTest, ReadShowsTheWritingOnANewLine) {
  const attr::ThingPtr sign = world.Item("an old sign", hall, {"SIGN"});
  Give(sign, {attr::NewWriting("Beware of the goose.")});
  const attr::ThingPtr note = world.Item("a scrap of paper", alice, {"NOTE"});
  Give(note, {attr::NewWriting("Buy eggs.")});

  EXPECT_TRUE(RunLine(alice, "read the sign").ok);
  // The colour is reset before the newline, so the writing itself is not green. The actor reads
  // "the old sign" where the onlooker reads "an old sign".
  EXPECT_EQ(world.Output(alice),
            toActor(green("You read the old sign.\033[0m\nBeware of the goose.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice read an old sign.")));
  // What the actor carries can be read too.
  EXPECT_TRUE(RunLine(alice, "read note").ok);
  EXPECT_EQ(world.Output(alice), toActor(green("You read the scrap of paper.\033[0m\nBuy eggs.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice read a scrap of paper.")));
}

TEST_F(ReadWhichTest, ReadRefusals) {
  world.Item("a red ball", hall, {"BALL"});
  // Two signs make "3rd sign" one too many and give "all sign" more than one match, which READ
  // refuses. The ball carries no writing, so it is found and then turned down for a different
  // reason.
  for (const char* name : {"a wooden sign", "a stone sign"}) {
    Give(world.Item(name, hall, {"SIGN"}), {attr::NewWriting("Hollin Ford")});
  }
  struct refusal {
    std::string line;
    std::string actor;
  };
  // Names that match nothing are echoed in capitals and as a whole phrase, as in 'RED HAT'. A bare
  // "all" is taken as a name to look for, not as a quantity.
  for (const refusal& r : {
           refusal{"read", yellow("Did you want to read something specific?")},
           refusal{"read ball", red("You see no writing on the red ball to read.")},
           refusal{"read hat", red("You see no 'HAT' to read.")},
           refusal{"read red hat", red("You see no 'RED HAT' to read.")},
           refusal{"read 3rd sign", red("There are not that many 'SIGN' to read.")},
           refusal{"read all sign", red("You can only read one thing at a time.")},
           refusal{"read all", red("You see no 'ALL' to read.")},
           refusal{"read me", red("You see no writing on Alice to read.")},
       }) {
    EXPECT_FALSE(RunLine(alice, r.line).ok) << r.line;
    EXPECT_EQ(world.Output(alice), toActor(r.actor)) << r.line;
    // A refused READ is told to the actor alone.
    EXPECT_EQ(world.Output(bob), "") << r.line;
  }
}

TEST_F(ReadWhichTest, WhichNamesCarriedThingsFirst) {
  world.Item("a blue ball", alice, {"BALL"});
  world.Item("a red ball", hall, {"BALL"});
  struct which {
    std::string line;
    std::string actor;
    std::string observers;
  };
  // Onlookers see this line as soon as one of the searches finds something, so "which hat 2nd
  // ball" gets it although the hat is missing. The other line is for when nothing at all is found.
  const std::string noting = yellow("Alice looks around taking note of various things.");
  const std::string looking = yellow("Alice looks around for something.");
  // Carried things are counted before those in the room: the blue ball in alice's hands is the
  // first and the red one in the hall the second, so "2nd ball" names the red one and "3rd ball"
  // is past the end. Several searches in one command each add their own line, in the order typed.
  for (const which& w : {
           which{"which 2nd ball", green("You see a red ball here."), noting},
           which{"which ball", green("You are carrying a blue ball."), noting},
           which{"which all ball",
                 lines({green("You are carrying a blue ball."), green("You see a red ball here.")}),
                 noting},
           which{"which hat foo bar", red("You see no 'HAT FOO BAR' here."), looking},
           which{"which 3rd ball", red("You don't see that many 'BALL' here."), looking},
           which{"which hat 2nd ball",
                 lines({red("You see no 'HAT' here."), green("You see a red ball here.")}), noting},
           which{"which me", green("You see Alice here."), noting},
           which{"which self ball",
                 lines({green("You see Alice here."), green("You are carrying a blue ball.")}),
                 noting},
       }) {
    // WHICH succeeds even when its search finds nothing.
    EXPECT_TRUE(RunLine(alice, w.line).ok) << w.line;
    EXPECT_EQ(world.Output(alice), toActor(w.actor)) << w.line;
    EXPECT_EQ(world.Output(bob), toOther(w.observers)) << w.line;
  }
  // Only the command without any words fails, and then the onlookers are told nothing.
  EXPECT_FALSE(RunLine(alice, "which").ok);
  EXPECT_EQ(world.Output(alice), toActor(yellow("You look around for nothing in particular.")));
  EXPECT_EQ(world.Output(bob), "");
}

}  // namespace
}  // namespace cmd::handlers
