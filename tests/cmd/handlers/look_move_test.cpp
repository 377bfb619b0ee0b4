// LOOK, EXITS and the direction words, through the engine: the exact bytes each player
// receives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "attr/alias.h"
#include "attr/barrier.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "cmd/command_fixture.h"
#include "config/config.h"
#include "config/testing.h"
#include "harness/world.h"

namespace cmd::handlers {
namespace {

using command_fixture::RunLine;
using harness::prompt;
using harness::World;

// What a player reads in answer to a command of their own: the text, a line feed and the brief
// prompt. The messages that onlookers get are spelled out in the tests, since those open with a
// line feed as well.
std::string delivered(std::string_view text) {
  return std::string(text) + "\n" + std::string(prompt);
}

// The hall is the hub, with the yard to the east and the cellar to the north. Alice and Bob both
// start in the hall, so a test can act as Alice and read from Bob what an onlooker is told.
class LookMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // East is linked before north, so expecting "north and east" proves that exits are sorted and
    // not listed as linked. Link also makes the way back here: from the yard the tests find an
    // exit west.
    world.Link(hall, attr::East, yard);
    world.Link(hall, attr::North, cellar);
  }
  // The configuration is shared by the whole process. A test that lowers CrowdSize would otherwise
  // change what the tests after it see.
  void TearDown() override { config::ResetDefaults(); }

  // Declared first because the members below are built by calling it, and members are initialised
  // in the order of declaration.
  World world;
  // The small first letter is deliberate: titles are expected to read "The great hall", so the
  // tests notice if the letter is no longer raised.
  attr::ThingPtr hall = world.Location("the great hall", "A long hall. Banners hang high.");
  attr::ThingPtr yard = world.Location("Yard", "A muddy yard.");
  attr::ThingPtr cellar = world.Location("Cellar", "");
  attr::ThingPtr alice = world.Player("Alice", hall);
  attr::ThingPtr bob = world.Player("Bob", hall);
};

TEST_F(LookMoveTest, LookShowsTitleDescriptionWhoAndWhatAndExits) {
  world.Item("a brass lamp", hall);
  World::Parse(alice, "look");
  // People come before objects, each kind in its own colour, and Alice is not listed in her own
  // view. The exits form a last paragraph of their own.
  EXPECT_EQ(world.Output(alice), delivered("\033[36mThe great hall\033[0m\n"
                                           "A long hall. Banners hang high.\n"
                                           "\n\033[32mYou see Bob here."
                                           "\n\033[33mYou see a brass lamp here."
                                           "\n"
                                           "\n\033[36mYou can see exits north and east."));
  // An onlooker's text begins with a line feed and ends with one before the prompt.
  EXPECT_EQ(world.Output(bob), "\n\033[33mAlice starts looking around.\n" + std::string(prompt));
}

// A player's LOOK with words answers, to everyone, exactly what EXAMINE of those words would;
// a leading AT is dropped. Scripts keep the plain LOOK.
TEST_F(LookMoveTest, LookWithWordsIsExamine) {
  const attr::ThingPtr lamp = world.Item("a brass lamp", hall, {"LAMP"});
  // With a description, EXAMINE has something of the lamp's own to print, so a LOOK that fell back
  // to the room's text would differ.
  lamp->Add(attr::NewDescription("It smells of oil."));
  const attr::ThingPtr carol = world.Player("Carol", hall, {"CAROL"});
  carol->Add(attr::NewPlayerBody());  // the one examined: told that Alice studies her
  // Each row holds two lines that must give the same output. Comparing the two runs, not fixed
  // text, keeps the test valid when the wording of EXAMINE changes.
  struct same {
    std::string_view examine;
    std::string_view look;
  };
  // The rows cover a found item, the short form L, no words left after AT, unknown words, ALL,
  // another player and oneself. Only the first AT is dropped: "look at at" has to match "examine
  // at".
  for (const same& c : {same{"examine lamp", "look lamp"}, same{"examine lamp", "look at lamp"},
                        same{"examine lamp", "l at the lamp"}, same{"examine", "look at"},
                        same{"examine at", "look at at"}, same{"examine xyzzy", "look at xyzzy"},
                        same{"examine all lamp", "look at all lamp"},
                        same{"examine carol", "look at carol"}, same{"examine me", "look at me"}}) {
    World::Parse(alice, c.examine);
    // Output hands over what arrived since it was last read, so these copies must be taken before
    // the second command runs. Reading all three also empties the buffers for the next comparison.
    const std::string examined[] = {world.Output(alice), world.Output(bob), world.Output(carol)};
    World::Parse(alice, c.look);
    EXPECT_EQ(world.Output(alice), examined[0]) << c.look;
    EXPECT_EQ(world.Output(bob), examined[1]) << c.look;
    EXPECT_EQ(world.Output(carol), examined[2]) << c.look;
  }
  // One check against fixed text, because the loop above would also pass if both commands were
  // wrong in the same way.
  World::Parse(alice, "look at lamp");
  EXPECT_EQ(world.Output(alice),
            delivered("\033[32mYou examine the brass lamp.\033[0m\nIt smells of oil."));

  // The typed LOOK without words gives the yardstick for the scripted one below. The check on its
  // start makes sure that the yardstick really is the view of the room.
  World::Parse(alice, "look");
  const std::string room = world.Output(alice);
  EXPECT_THAT(room, ::testing::StartsWith("\033[36mThe great hall"));
  // Bob still holds the message from the typed LOOK. Without clearing it he would have two such
  // lines below, and the exact comparison would fail.
  world.ClearOutput();
  World::Script(alice, "look at lamp");
  // Run as a script the words are ignored: Alice gets the room and not the lamp, and Bob is told
  // that she looks around.
  EXPECT_EQ(world.Output(alice), room);
  EXPECT_EQ(world.Output(bob), "\n\033[33mAlice starts looking around.\n" + std::string(prompt));
}

TEST_F(LookMoveTest, LookInACrowdOrNamelessEmptyPlace) {
  // Alice and Bob make two players, which is more than 1, so the hall counts as crowded.
  config::Inventory.CrowdSize = 1;
  World::Parse(alice, "L");
  // One line about the crowd stands in for the names of the people; title, description and exits
  // stay as they were.
  EXPECT_EQ(world.Output(alice), delivered("\033[36mThe great hall\033[0m\n"
                                           "A long hall. Banners hang high.\n"
                                           "\n\033[32mYou see a crowd here."
                                           "\n"
                                           "\n\033[36mYou can see exits north and east."));
  EXPECT_EQ(world.Output(bob), "");  // crowded: the observers' buffer is silent

  // This place has exits and an inventory but neither name nor description, so LOOK has to fall
  // back to "Somewhere" and leave the line of the description empty.
  const attr::ThingPtr nowhere = attr::Thing::New({attr::NewExits(), attr::NewInventory()});
  has::Inventory& here = World::InventoryOf(hall);
  has::Inventory& there = attr::FindInventory(*nowhere);
  here.Move(alice, there);
  World::Parse(alice, "look");
  EXPECT_EQ(world.Output(alice), delivered("\033[36mSomewhere\033[0m\n"
                                           "\n"
                                           "\n\033[36mYou can see no immediate exits from here."));
  // Alice goes back before the place is freed, so that she is not inside it when it goes.
  there.Move(alice, here);
  nowhere->Free();
}

TEST_F(LookMoveTest, MovingTellsBothSidesAndShowsTheNewPlace) {
  const attr::ThingPtr carol = world.Player("Carol", yard);
  World::Parse(alice, "e");
  // A place is identified by the address of its inventory, so comparing pointers is enough to tell
  // where Alice is.
  EXPECT_EQ(attr::FindLocate(*alice).Where(), &World::InventoryOf(yard));
  // The mover gets the view of the new place straight away, without a separate line about the
  // move. With a single exit the sentence changes to "The only exit".
  EXPECT_EQ(world.Output(alice),
            delivered("\033[36mYard\033[0m\n"
                      "A muddy yard.\n"
                      "\n\033[32mYou see Carol here."
                      "\n"
                      "\n\033[36mThe only exit you can see from here is west."));
  // Those left behind are told the direction, while those at the other end merely learn that
  // someone came in.
  EXPECT_EQ(world.Output(bob), "\n\033[33mYou see Alice go east.\n" + std::string(prompt));
  EXPECT_EQ(world.Output(carol), "\n\033[33mYou see Alice enter.\n" + std::string(prompt));
}

TEST_F(LookMoveTest, RefusedMoves) {
  struct refusal {
    std::string_view word;
    std::string message;
  };
  const attr::ThingPtr door = world.Item("the oak door", hall);
  // The door stands in the hall and is shut, as its second argument is false. It covers the exit
  // east, which does exist, so the refusal comes from the door and not from a missing exit.
  door->Add(attr::NewDoor(attr::East, false, {}, {}));
  // West has no exit at all, which gives a different message from a blocked one. The full word in
  // capitals and the short form must be refused alike.
  for (const refusal& r :
       {refusal{"west", "\033[31mYou can't go west from here!"},
        refusal{"EAST", "\033[31mYou cannot go east, the oak door is blocking your way."},
        refusal{"e", "\033[31mYou cannot go east, the oak door is blocking your way."}}) {
    World::Parse(alice, r.word);
    EXPECT_EQ(world.Output(alice), delivered(r.message)) << r.word;
    // A refusal must leave Alice where she was and tell the onlookers nothing; the word in the
    // failure message shows which row broke.
    EXPECT_EQ(attr::FindLocate(*alice).Where(), &World::InventoryOf(hall)) << r.word;
    EXPECT_EQ(world.Output(bob), "") << r.word;
  }
  // The door blocks only its own exit.
  World::Parse(alice, "north");
  EXPECT_EQ(attr::FindLocate(*alice).Where(), &World::InventoryOf(cellar));

  // Inside something that has no exits at all.
  const attr::ThingPtr closet = world.Container("Closet", cellar);
  World::InventoryOf(cellar).Move(alice, World::InventoryOf(closet));
  // Drops the view of the cellar that Alice got on arriving, so that the next check sees just the
  // answer to "up".
  world.ClearOutput();
  World::Parse(alice, "up");
  EXPECT_EQ(world.Output(alice), delivered("\033[33mYou can't see anywhere to go from here."));
  World::InventoryOf(closet).Move(alice, World::InventoryOf(hall));
}

TEST_F(LookMoveTest, ABarrierStopsOnlyThoseItDenies) {
  const attr::ThingPtr warden = world.Container("the warden", hall);
  // The first list lets through and the second denies, with the first winning. Dave is only PLAYER
  // and is stopped; Tom is PLAYER and CAT and passes.
  warden->Add(attr::NewBarrier(attr::East, {"CAT"}, {"PLAYER"}));
  const attr::ThingPtr dave = world.Player("Dave", hall, {"PLAYER"});
  const attr::ThingPtr tom = world.Player("Tom", hall, {"PLAYER", "CAT"});
  World::Parse(dave, "e");
  EXPECT_EQ(world.Output(dave),
            delivered("\033[31mYou cannot go east, the warden is blocking your way."));
  EXPECT_EQ(attr::FindLocate(*dave).Where(), &World::InventoryOf(hall));
  for (const attr::ThingPtr& through : {tom, alice}) {  // allowed, and not named at all
    World::Parse(through, "e");
    // Alice carries neither of the listed aliases, and passing her shows that a barrier does not
    // stop those it fails to mention.
    EXPECT_EQ(attr::FindLocate(*through).Where(), &World::InventoryOf(yard));
  }
}

TEST_F(LookMoveTest, AnExitBackIntoTheSameLocationStillMoves) {
  // The last argument asks for no way back, so this adds just the exit up from the hall to itself.
  world.Link(hall, attr::Up, hall, false);
  World::Parse(alice, "up");
  // The location is the same whether or not she moved, so this line alone proves little. The
  // messages that Bob receives show that the move was carried out.
  EXPECT_EQ(attr::FindLocate(*alice).Where(), &World::InventoryOf(hall));
  // Read once and kept, because reading empties the buffer and two checks need the same text. Bob
  // is told of both the leaving and the arrival, as he stands on both sides.
  const std::string seen = world.Output(bob);
  EXPECT_THAT(seen, ::testing::HasSubstr("You see Alice go up."));
  EXPECT_THAT(seen, ::testing::HasSubstr("You see Alice enter."));
}

TEST_F(LookMoveTest, ExitsNamesEachPlaceInDirectionOrderAndAClosedDoorInstead) {
  // Linked east first and north second: the lines still come north first.
  EXPECT_TRUE(RunLine(alice, "exits").ok);
  // Each exit has a line with a colour code of its own. Unlike LOOK, the command is not announced
  // to the onlookers.
  EXPECT_EQ(world.Output(alice), delivered("\033[36mnorth - Cellar\n\033[36meast - Yard"));
  EXPECT_EQ(world.Output(bob), "");

  const attr::ThingPtr door = world.Item("a reed door", hall);
  door->Add(attr::NewDoor(attr::East, false, {}, {}));
  // A door with no exit to block changes nothing.
  world.Item("a trapdoor", hall)->Add(attr::NewDoor(attr::Down, false, {}, {}));
  World::Parse(alice, "EXITS");
  EXPECT_EQ(world.Output(alice),
            delivered("\033[36mnorth - Cellar\n\033[36meast - a reed door (closed)"));
  // The same door, once open, gives the line back to the place beyond it, so the state of the door
  // decides and not its presence.
  attr::FindDoor(*door).Open();
  World::Parse(alice, "exits");
  EXPECT_EQ(world.Output(alice), delivered("\033[36mnorth - Cellar\n\033[36meast - Yard"));

  // From the yard the way back west names the hall as a title, with its first letter raised.
  World::Parse(alice, "e");
  // The move has filled the buffer with the view of the yard, which is not part of this check.
  world.ClearOutput();
  World::Parse(alice, "exits");
  EXPECT_EQ(world.Output(alice), delivered("\033[36mwest - The great hall"));
}

TEST_F(LookMoveTest, ExitsFollowAllTenDirectionsInOrder) {
  const attr::ThingPtr hub = world.Location("Hub");
  const attr::ThingPtr dave = world.Player("Dave", hub);
  // Linked in an order of their own; the places are named after their directions.
  for (const attr::Direction d :
       {attr::Down, attr::South, attr::Northwest, attr::North, attr::Up, attr::East,
        attr::Southwest, attr::West, attr::Northeast, attr::Southeast}) {
    // Naming each room after its direction lets the expected text be built from the table of
    // names. With no ways back, the hub is the one place that gains exits.
    world.Link(hub, d, world.Location("Room " + std::string(attr::ToName(d))), false);
  }
  World::Parse(dave, "exits");
  std::string want;
  // The table sets the expected order, whatever the order of linking was. For north the line reads
  // "north - Room north" after its colour code.
  for (const std::string_view name : attr::directionNames) {
    // The line feed goes between entries and not after the last, as delivered() adds the final
    // one.
    if (!want.empty()) want += "\n";
    want += "\033[36m" + std::string(name) + " - Room " + std::string(name);
  }
  EXPECT_EQ(world.Output(dave), delivered(want));
}

TEST_F(LookMoveTest, ExitsWithNoWayOut) {
  // LOOK ends with the same sentence in a place without exits.
  const std::string none = delivered("\033[36mYou can see no immediate exits from here.");
  // A location without exits, and the inside of a container, which has none at all.
  const attr::ThingPtr cell = world.Location("Cell");
  const attr::ThingPtr dave = world.Player("Dave", cell);
  // Having nothing to list still counts as success.
  EXPECT_TRUE(RunLine(dave, "exits").ok);
  EXPECT_EQ(world.Output(dave), none);
  const attr::ThingPtr closet = world.Container("Closet", cell);
  // Inside the closet there are no exits to ask, yet the answer is the same as in a cell whose
  // exits are empty. Moving from such a spot has a wording of its own.
  World::InventoryOf(cell).Move(dave, World::InventoryOf(closet));
  World::Parse(dave, "exits");
  EXPECT_EQ(world.Output(dave), none);
  World::InventoryOf(closet).Move(dave, World::InventoryOf(cell));
}

}  // namespace
}  // namespace cmd::handlers
