// A new player's first commands over TCP against the real server: the words every MUD player
// types (GET ALL, PUT ALL BAG, TAKE ALL DESK, EXAMINE ME, LOOK AT), and the exact bytes the
// player and an onlooker receive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "comms/fixture.h"

namespace comms {
namespace {

using namespace fixture;
using ::testing::StartsWith;

// Bob's prompt in the game: his health, in full.
constexpr std::string_view healthy = "\033[35mH:\033[32m30\033[35m>";

// What Alice, a player without a connection, is sent as an onlooker: yellow lines.
std::string seen(std::initializer_list<std::string_view> messages) {
  std::string out = "\n";
  for (const std::string_view m : messages) out += "\033[33m" + std::string(m) + "\n";
  return out + std::string(harness::prompt);
}

class FirstHourTest : public ServerTest {
 protected:
  // The green as a new player finds it: Alice, scenery and a few things to pick up.
  FirstHourTest() {
    world.Scenery("a stone statue", green, {"STATUE"}, "A mossy knight leans on his sword.");
    desk = world.Scenery("an oak desk", green, {"DESK"}, "Ink stains cover it.", /*holds=*/true);
    world.Item("a red ball", green, {"BALL"});
    world.Item("an apple", green, {"APPLE"});
    world.Container("a cloth bag", green, {"BAG"});
    world.Item("a copper coin", desk, {"COIN"});
    world.Item("a quill", desk, {"QUILL"});
    Start();
    bob = Enter("Bob");
    aliceSaw();  // Bob's arrival
  }

  // What Alice has been told since last asked. Bob's lines run one after the other, so once his
  // empty line has answered, the command before it has told everyone what it had to. Bob's
  // last command must have sent him one answer only: anything more arrives before this prompt.
  std::string aliceSaw() {
    bob->Send("\n");
    bob->ReadUntil(healthy);
    EXPECT_EQ(bob->Take(), healthy) << "more than one answer to Bob's last command";
    return world.Output(alice);
  }

  attr::ThingPtr desk;
  std::unique_ptr<Peer> bob;
};

// GET ALL tries everything on the green: the items are taken, and the player is told why not
// the rest: Alice, Bob himself and the fixed things.
TEST_F(FirstHourTest, GetAllTakesTheItemsAndTellsWhyNotTheRest) {
  const std::string refusals =
      "\033[31mAlice does not want to be picked up!\r\n"
      "\033[33mTrying to pick youreself up by your bootlaces?\r\n";
  const std::string fixed =
      "\033[31mFor some reason you cannot get the stone statue.\r\n"
      "\033[31mFor some reason you cannot get the oak desk.\r\n";
  EXPECT_EQ(bob->Say("get all"), refusals +
                                     "\033[32mYou get the red ball.\r\n"
                                     "\033[32mYou get the apple.\r\n"
                                     "\033[32mYou get the cloth bag.\r\n" +
                                     fixed + std::string(healthy));
  EXPECT_EQ(aliceSaw(), seen({"You see Bob get a red ball.", "You see Bob get an apple.",
                              "You see Bob get a cloth bag."}));
  EXPECT_EQ(bob->Say("get all"), refusals + fixed + std::string(healthy));
  EXPECT_EQ(aliceSaw(), "");
  EXPECT_EQ(bob->Say("inventory"),
            "\033[0mYou currently have:\r\n  a red ball\r\n  an apple\r\n  a cloth bag\r\n" +
                std::string(healthy));
}

// PUT ALL BAG puts in everything else carried; TAKE ALL DESK empties the desk, and says so
// once it is empty.
TEST_F(FirstHourTest, PutAllIntoTheBagAndTakeAllFromTheDesk) {
  bob->Say("get all");
  aliceSaw();
  EXPECT_EQ(bob->Say("put all bag"),
            "\033[32mYou put the red ball into the cloth bag.\r\n"
            "\033[32mYou put the apple into the cloth bag.\r\n" +
                std::string(healthy));
  EXPECT_EQ(aliceSaw(), seen({"You see Bob put something into a cloth bag."}));
  EXPECT_EQ(bob->Say("put all in bag"),
            "\033[31mYou have nothing to put into the cloth bag.\r\n" + std::string(healthy));

  EXPECT_EQ(bob->Say("take all from desk"),
            "\033[32mYou take the copper coin out of the oak desk.\r\n"
            "\033[32mYou take the quill out of the oak desk.\r\n" +
                std::string(healthy));
  EXPECT_EQ(aliceSaw(), seen({"You see Bob take something out of an oak desk."}));
  EXPECT_EQ(bob->Say("take all desk"),
            "\033[31mThe oak desk does not seem to contain anything.\r\n" + std::string(healthy));
  EXPECT_EQ(aliceSaw(), seen({"You see Bob rummage around in an oak desk."}));

  EXPECT_EQ(bob->Say("drop all"),
            "\033[32mYou drop the cloth bag.\r\n"
            "\033[32mYou drop the copper coin.\r\n"
            "\033[32mYou drop the quill.\r\n" +
                std::string(healthy));
  EXPECT_EQ(aliceSaw(),
            seen({"Bob drops a cloth bag.", "Bob drops a copper coin.", "Bob drops a quill."}));
}

// EXAMINE ME shows the player his own description; LOOK with words is EXAMINE, to the byte, and
// LOOK alone still shows the green.
TEST_F(FirstHourTest, ExamineMeAndLookAtThings) {
  const std::string statue =
      "\033[32mYou examine the stone statue.\033[0m\r\nA mossy knight leans on his sword.\r\n" +
      std::string(healthy);
  EXPECT_EQ(bob->Say("examine statue"), statue);
  EXPECT_EQ(aliceSaw(), seen({"Bob studies a stone statue."}));
  for (const std::string_view line : {"look at statue", "look statue", "l at the statue"}) {
    EXPECT_EQ(bob->Say(line), statue) << line;
    EXPECT_EQ(aliceSaw(), seen({"Bob studies a stone statue."})) << line;
  }

  const std::string self =
      "\033[32mYou examine Bob.\033[0m\r\nThis is an adventurer, just like you!\r\n" +
      std::string(healthy);
  for (const std::string_view line : {"examine me", "look at me", "exam self"}) {
    EXPECT_EQ(bob->Say(line), self) << line;
    EXPECT_EQ(aliceSaw(), seen({"Bob studies Bob."})) << line;
  }
  EXPECT_EQ(bob->Say("look at xyzzy"),
            "\033[31mYou see no 'XYZZY' to examine.\r\n" + std::string(healthy));

  EXPECT_THAT(bob->Say("look"), StartsWith("\033[36mThe village green\033[0m\r\nGrass.\r\n"));
  EXPECT_EQ(aliceSaw(), seen({"Bob starts looking around."}));
}

}  // namespace
}  // namespace comms
