// OPEN and CLOSE through the engine: both sides of a door are told, the door's own timed
// return runs as a scripted command of the door, and crowded sides hear nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/door.h"
#include "attr/held_locks.h"
#include "cmd/command_fixture.h"
#include "config/config.h"
#include "config/testing.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using namespace std::chrono_literals;
using harness::World;

// One door seen from two places: Alice and Bob have it in the hall, Carol has its other side in
// the yard. The sides are separate Things that share one state, so the tests work one and check
// the other.
class OpenCloseTest : public ::testing::Test {
 protected:
  OpenCloseTest() {
    // Starts from the default settings whatever ran before. The destructor does the same for the
    // tests that follow, since one test here changes CrowdSize.
    config::ResetDefaults();
    // The exit has to exist before the other side is asked for, because the door finds the place
    // beyond through it.
    world.Link(hall, attr::East, yard);
    // Closed at rest, back a minute after someone opens it.
    Give(door, {attr::NewDoor(attr::East, false, 60s, 0s)});
    // Both inventories are locked together: the door is in one, and its other side is put into the
    // other.
    const attr::HeldLocks lock(World::InventoryOf(hall), World::InventoryOf(yard));
    attr::FindDoor(*door).OtherSide();
  }
  ~OpenCloseTest() override {
    // The body of the destructor runs before any member is destroyed, so timed events end while
    // the Things they act on still exist.
    events.Stop();
    config::ResetDefaults();
  }

  // The side of the door in the yard, which the loader's other side put there.
  attr::ThingPtr farSide() const {
    // Found by its alias, since the test made only the side in the hall. The lock ends when this
    // returns, so the result can be passed to opened(), which takes its own.
    const attr::HeldLocks lock(World::InventoryOf(yard));
    return World::InventoryOf(yard).Search("DOOR");
  }
  bool opened(const attr::ThingPtr& side) const {
    // Locks both places, so a caller may pass either side without saying where it is.
    const attr::HeldLocks lock(World::InventoryOf(hall), World::InventoryOf(yard));
    return attr::FindDoor(*side).Opened();
  }

  World world;
  TimedEvents events;  // after the world: stopped before the world goes
  attr::ThingPtr hall = world.Location("The hall");
  attr::ThingPtr yard = world.Location("The yard");
  // The second alias is shared with the ball in Refusals, where "all thing" has to match more than
  // one.
  attr::ThingPtr door = world.Item("a wooden door", hall, {"DOOR", "THING"});
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
  attr::ThingPtr carol = world.Player("Carol", yard, {"CAROL"});
};

TEST_F(OpenCloseTest, OpeningTellsBothSidesAndTheDoorClosesItselfLater) {
  const Ran ran = RunLine(alice, "open the door");
  EXPECT_TRUE(ran.ok);
  // One more than for a door with nothing beyond it, which takes 2.
  EXPECT_EQ(ran.rounds, 3);  // the hall, then the yard beyond the door
  // The actor reads "the", the others read "a". Carol is beyond the door and hears that it opens,
  // but not by whom.
  EXPECT_EQ(world.Output(alice), toActor(green("You open the wooden door.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("Alice opens a wooden door.")));
  EXPECT_EQ(world.Output(carol), toOther(yellow("A wooden door opens.")));
  EXPECT_TRUE(opened(door));
  EXPECT_TRUE(opened(farSide()));

  // The return is set to 60 seconds: after 59 the door must still be open, and one second more
  // must close it.
  events.Pass(59s);
  EXPECT_TRUE(opened(door));
  events.Pass(1s);
  // Looks at the far side this time, so the timed closing has to reach both sides and not just the
  // door that carries the timer.
  EXPECT_FALSE(opened(farSide()));
  // The door itself is the actor: no one is told who closed it.
  EXPECT_EQ(world.Output(alice), toOther(yellow("The wooden door closes.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("The wooden door closes.")));
  EXPECT_EQ(world.Output(carol), toOther(yellow("The wooden door closes.")));
}

TEST_F(OpenCloseTest, TheOtherSideWorksTheSameDoorAndClosingByHandCancelsTheReturn) {
  // Carol works the far side, so the roles are swapped: now the hall is told without a name.
  RunLine(carol, "open door");
  EXPECT_EQ(world.Output(carol), toActor(green("You open the wooden door.")));
  EXPECT_EQ(world.Output(alice), toOther(yellow("A wooden door opens.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("A wooden door opens.")));
  EXPECT_TRUE(opened(door));

  // Opened from the yard and closed from the hall: either side can undo what the other did.
  EXPECT_TRUE(RunLine(alice, "close door").ok);
  EXPECT_EQ(world.Output(alice), toActor(green("You close the wooden door.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("Alice closes a wooden door.")));
  EXPECT_EQ(world.Output(carol), toOther(yellow("A wooden door closes.")));
  EXPECT_FALSE(opened(farSide()));

  // Twice the door's 60 seconds. A return still pending would fire within that time and send its
  // line to all three, so the empty outputs show that it was cancelled.
  events.Pass(2min);
  EXPECT_FALSE(opened(door));
  EXPECT_EQ(world.Output(alice), "");
  EXPECT_EQ(world.Output(carol), "");
}

TEST_F(OpenCloseTest, Refusals) {
  // Shares THING with the door, which makes "all thing" name two items, and also serves as an item
  // that is not a door.
  world.Item("a red ball", hall, {"BALL", "THING"});
  // A Thing without a name: CLOSE names it by the words typed.
  const attr::ThingPtr box = attr::Thing::New({attr::NewAlias({"BOX"})});
  world.Place(box, hall);
  struct refusal {
    std::string line;
    std::string actor;
  };
  // The rows come in pairs, so differences between OPEN and CLOSE stand out. The hall has one
  // door, so "2nd door" asks for one too many.
  for (const refusal& r : {
           refusal{"open", yellow("What did you want to open?")},
           refusal{"close the", yellow("What did you want to close?")},
           refusal{"open hat", red("You see no 'HAT' here to open.")},
           refusal{"close hat", red("You see no 'HAT' here to close.")},
           // OPEN names every word, CLOSE only the one that names nothing.
           refusal{"open red foo", red("You see no 'RED FOO' here to open.")},
           refusal{"close red foo", red("You see no 'FOO' here to close.")},
           refusal{"open 2nd door", red("There are not that many 'DOOR' here to open.")},
           refusal{"close 2nd door", red("There are not that many 'DOOR' here to close.")},
           refusal{"open all thing", red("You can only open one thing at a time.")},
           refusal{"close all thing", red("You can only close one thing at a time.")},
           refusal{"open ball", red("You cannot open the red ball.")},
           refusal{"close ball", red("You cannot close the red ball.")},
           refusal{"open box", red("You cannot open something.")},
           refusal{"close box", red("You cannot close BOX.")},
           refusal{"close door", yellow("The wooden door is already closed.")},
       }) {
    // A refusal reports failure, tells the actor why and stays unheard on both sides of the door.
    EXPECT_FALSE(RunLine(alice, r.line).ok) << r.line;
    EXPECT_EQ(world.Output(alice), toActor(r.actor)) << r.line;
    EXPECT_EQ(world.Output(bob), "") << r.line;
    EXPECT_EQ(world.Output(carol), "") << r.line;
  }
  // The refusal for an open door needs a door that is open, so this comes after the table, whose
  // last row relies on it being closed.
  RunLine(alice, "open door");
  // Alice's action has filled every buffer; Bob's refusal is to be read alone.
  world.ClearOutput();
  RunLine(bob, "open door");
  EXPECT_EQ(world.Output(bob), toActor(yellow("The wooden door is already open.")));
  EXPECT_EQ(world.Output(alice), "");
}

TEST_F(OpenCloseTest, ADoorWithoutAnExitBeyondTellsOnlyItsOwnSide) {
  const attr::ThingPtr gate = world.Item("an iron gate", hall, {"GATE"});
  // The hall has no exit north, so this door has no place beyond and no other side. The zero times
  // leave it without a return.
  Give(gate, {attr::NewDoor(attr::North, false, 0s, 0s)});
  const Ran ran = RunLine(alice, "open gate");
  EXPECT_TRUE(ran.ok);
  // One fewer than for the wooden door, as there is no second place to bring in.
  EXPECT_EQ(ran.rounds, 2);
  EXPECT_EQ(world.Output(alice), toActor(green("You open the iron gate.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("Alice opens an iron gate.")));
  EXPECT_EQ(world.Output(carol), "");
  // Without a reset it stays as it was left.
  events.Pass(1h);
  EXPECT_TRUE(opened(gate));
}

TEST_F(OpenCloseTest, ACrowdedSideHearsNothing) {
  // The hall holds two players, Alice and Bob, and is still told. Dave and Erin bring the yard to
  // three, so a side is crowded above this number and not at it.
  config::Inventory.CrowdSize = 2;
  const attr::ThingPtr dave = world.Player("Dave", yard, {"DAVE"});
  const attr::ThingPtr erin = world.Player("Erin", yard, {"ERIN"});
  RunLine(alice, "open door");
  // The crowd in the yard silences its own side and leaves the hall as it was.
  EXPECT_EQ(world.Output(alice), toActor(green("You open the wooden door.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("Alice opens a wooden door.")));
  for (const attr::ThingPtr& p : {carol, dave, erin}) EXPECT_EQ(world.Output(p), "");

  // The closing that the door does by itself obeys the same limit on each side.
  events.Pass(1min);
  EXPECT_EQ(world.Output(bob), toOther(yellow("The wooden door closes.")));
  for (const attr::ThingPtr& p : {carol, dave, erin}) EXPECT_EQ(world.Output(p), "");
}

}  // namespace
}  // namespace cmd::handlers
