// The world's timed events through the engine: $RESET, $CLEANUP, $ACTION and $ACT, driven by
// the Things' own timers on a queue over a clock the test moves, and events that arrive late,
// after the Thing they name has moved on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "attr/action.h"
#include "attr/alias.h"
#include "attr/cleanup.h"
#include "attr/onaction.h"
#include "attr/oncleanup.h"
#include "attr/onreset.h"
#include "attr/reset.h"
#include "cmd/command_fixture.h"
#include "config/config.h"
#include "config/testing.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using namespace std::chrono_literals;
using harness::World;

class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override { world.Link(hall, attr::East, yard); }
  void TearDown() override { config::ResetDefaults(); }

  // Makes `t` come back to where it lies now, `after` once it has gone home.
  static void MakeUnique(const attr::ThingPtr& t, std::chrono::seconds after, bool wait = false) {
    Give(t, {attr::NewReset(after, 0s, false, wait)});
    const attr::HeldLocks lock(WhereIs(t)->Outermost());
    attr::FindLocate(*t).SetOrigin(WhereIs(t));
  }
  // Moves `t` from where it is into `to`, in play.
  static void Carry(const attr::ThingPtr& t, const attr::ThingPtr& to) {
    const attr::HeldLocks locks(WhereIs(t)->Outermost(), World::InventoryOf(to).Outermost());
    WhereIs(t)->Move(t, World::InventoryOf(to));
  }
  // A creature that performs `line` every minute.
  attr::ThingPtr Creature(std::string name, std::string alias, std::string line) {
    const attr::ThingPtr t = world.Item(std::move(name), hall, {std::move(alias)});
    Give(t, {attr::NewAction(60s, 0s), attr::NewOnAction({std::move(line)})});
    return t;
  }

  World world;
  TimedEvents events;  // after the world: stopped before the world goes
  attr::ThingPtr hall = world.Location("Hall");
  attr::ThingPtr yard = world.Location("Yard");
  attr::ThingPtr far = world.Location("Far away");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
  attr::ThingPtr carol = world.Player("Carol", yard, {"CAROL"});
};

TEST_F(ScriptedTest, AJunkedItemComesBackWithItsNoticeOrSilently) {
  struct returning {
    std::vector<attr::AttributePtr> notice;
    std::string seen;  // what Bob reads when it is back; empty for nothing
  };
  std::vector<returning> cases;
  cases.push_back({{}, yellow("You notice a red ball that you didn't see before.")});
  cases.push_back(
      {{attr::NewOnReset("The ball rolls back in.")}, yellow("The ball rolls back in.")});
  cases.push_back({{attr::NewOnReset("")}, ""});
  for (std::size_t i = 0; i < cases.size(); ++i) {
    returning& c = cases[i];
    const std::string alias = "BALL" + std::to_string(i);
    const attr::ThingPtr ball = world.Item("a red ball", hall, {alias});
    Give(ball, std::move(c.notice));
    MakeUnique(ball, 60s);
    RunLine(alice, "get " + alias);
    RunLine(alice, "junk " + alias);
    world.ClearOutput();
    events.Pass(59s);
    EXPECT_TRUE(OutOfPlay(ball)) << c.seen;
    events.Pass(1s);
    EXPECT_FALSE(OutOfPlay(ball)) << c.seen;
    EXPECT_EQ(WhereIs(ball), &World::InventoryOf(hall)) << c.seen;
    EXPECT_EQ(world.Output(bob), c.seen.empty() ? "" : toOther(c.seen)) << c.seen;
  }
}

TEST_F(ScriptedTest, AThingComingBackIntoAContainerSaysNothingUnlessItHasANotice) {
  const attr::ThingPtr chest = world.Container("a sea chest", hall, {"CHEST"});
  const attr::ThingPtr letter = world.Item("a letter", chest, {"LETTER"});
  const attr::ThingPtr ring = world.Item("a ring", chest, {"RING"});
  Give(ring, {attr::NewOnReset("Something glints in the sea chest.")});
  // Nobody can stand in a chest, but should anybody be there, they are told.
  const attr::ThingPtr stowaway = world.Player("Stowaway", chest);
  for (const attr::ThingPtr& t : {letter, ring}) {
    MakeUnique(t, 60s);
    Carry(t, alice);
    RunLine(alice, "junk " + attr::FindAlias(*t).Aliases().front());
  }
  world.ClearOutput();
  events.Pass(60s);
  EXPECT_FALSE(OutOfPlay(letter));
  EXPECT_FALSE(OutOfPlay(ring));
  EXPECT_EQ(world.Output(bob), toOther(yellow("Something glints in the sea chest.")));
  EXPECT_EQ(world.Output(stowaway),
            toOther(yellow("You notice a ring that you didn't see before.")));
}

TEST_F(ScriptedTest, AWaitingContainerStaysAwayUntilItsContentsAreBack) {
  const attr::ThingPtr box = world.Container("a tin box", hall, {"BOX"});
  const attr::ThingPtr book = world.Item("a register", box, {"REGISTER"});
  Give(box, {attr::NewOnReset("A tin box is back in the cairn.")});
  MakeUnique(book, 90s);
  MakeUnique(box, 60s, true);
  RunLine(alice, "get box");
  RunLine(alice, "junk box");
  EXPECT_TRUE(OutOfPlay(box));
  EXPECT_TRUE(OutOfPlay(book));
  world.ClearOutput();

  events.Pass(60s);  // the box is due, the register is not: the box waits another minute
  EXPECT_TRUE(OutOfPlay(box));
  events.Pass(30s);  // the register returns, silently, into the box that is still away
  EXPECT_TRUE(OutOfPlay(box));
  EXPECT_FALSE(OutOfPlay(book));
  EXPECT_EQ(world.Output(bob), "");
  events.Pass(30s);
  EXPECT_FALSE(OutOfPlay(box));
  EXPECT_EQ(world.Output(bob), toOther(yellow("A tin box is back in the cairn.")));
}

TEST_F(ScriptedTest, ADroppedItemIsCleanedUpWithItsMessageUnlessPickedUpFirst) {
  struct clean {
    std::vector<attr::AttributePtr> notice;
    std::string seen;
  };
  std::vector<clean> cases;
  cases.push_back({{}, yellow("You are sure you noticed a crust here, but you can't see it now.")});
  cases.push_back(
      {{attr::NewOnCleanup("A sparrow takes the crust.")}, yellow("A sparrow takes the crust.")});
  cases.push_back({{attr::NewOnCleanup("")}, ""});
  for (clean& c : cases) {
    const attr::ThingPtr crust = world.Item("a crust", alice, {"CRUST"});
    Give(crust, {attr::NewCleanup(30s, 0s)});
    Give(crust, std::move(c.notice));
    RunLine(alice, "drop crust");
    world.ClearOutput();
    events.Pass(30s);
    EXPECT_TRUE(crust->Freed()) << c.seen;
    EXPECT_EQ(world.Output(bob), c.seen.empty() ? "" : toOther(c.seen)) << c.seen;
    EXPECT_EQ(world.Output(alice), c.seen.empty() ? "" : toOther(c.seen)) << c.seen;
  }

  const attr::ThingPtr crust = world.Item("a crust", alice, {"CRUST"});
  Give(crust, {attr::NewCleanup(30s, 0s)});
  RunLine(alice, "drop crust");
  events.Pass(20s);
  RunLine(bob, "get crust");
  world.ClearOutput();
  events.Pass(60s);
  EXPECT_FALSE(crust->Freed());
  EXPECT_EQ(WhereIs(crust), &World::InventoryOf(bob));
  EXPECT_EQ(world.Output(bob), "");
}

TEST_F(ScriptedTest, ACleanUpThatNeedsAnotherZonesLockTellsItsMessageOnce) {
  const attr::ThingPtr ball = world.Item("a red ball", far, {"BALL"});
  Give(ball, {attr::NewCleanup(30s, 0s), attr::NewOnCleanup("A crow makes off with the ball.")});
  MakeUnique(ball, 600s);
  Carry(ball, alice);
  RunLine(alice, "drop ball");
  world.ClearOutput();
  events.Pass(30s);
  EXPECT_TRUE(OutOfPlay(ball));
  EXPECT_EQ(WhereIs(ball), &World::InventoryOf(far));
  EXPECT_EQ(world.Output(bob), toOther(yellow("A crow makes off with the ball.")));
}

TEST_F(ScriptedTest, ActionsPerformAndComeAgainEachMessageOnce) {
  const attr::ThingPtr goose = Creature("a grey goose", "GOOSE", "$ACT hisses at a butterfly.");
  const attr::ThingPtr cat = Creature("a tabby cat", "CAT", "EAST");
  attr::FindAction(*goose).Schedule();
  attr::FindAction(*cat).Schedule();
  events.Pass(60s);
  EXPECT_EQ(world.Output(bob), toOther(yellow("The grey goose hisses at a butterfly.")) +
                                   toOther(yellow("You see a tabby cat go east.")));
  EXPECT_EQ(world.Output(carol), toOther(yellow("You see a tabby cat enter.")));
  EXPECT_EQ(WhereIs(cat), &World::InventoryOf(yard));
  events.Pass(60s);  // each came again; the cat finds no way east of the yard
  EXPECT_EQ(world.Output(bob), toOther(yellow("The grey goose hisses at a butterfly.")));
  EXPECT_EQ(world.Output(carol), "");
}

TEST_F(ScriptedTest, ActShowsTheNameAndTheWordsAsWritten) {
  const attr::ThingPtr cat = world.Item("a tabby cat", hall, {"CAT"});
  EXPECT_EQ(World::Script(cat, "$act washes BEHIND one ear"), "$ACT");
  EXPECT_EQ(world.Output(bob), toOther(yellow("The tabby cat washes BEHIND one ear")));
  EXPECT_EQ(world.Output(alice), toOther(yellow("The tabby cat washes BEHIND one ear")));

  World::Script(alice, "$ACT");
  EXPECT_EQ(world.Output(alice), toActor(yellow("What was it that you wanted to act out?")));
  World::Parse(alice, "$ACT dances");
  EXPECT_EQ(world.Output(alice), toActor(red("Ehh?")));
  EXPECT_EQ(world.Output(bob), "");

  config::Inventory.CrowdSize = 1;
  World::Script(cat, "$ACT purrs");
  EXPECT_EQ(world.Output(bob), "");
}

TEST_F(ScriptedTest, LateEventsFindTheirThingMovedOnAndDoNothing) {
  const attr::ThingPtr ball = world.Item("a red ball", hall, {"BALL"});
  Give(ball, {attr::NewCleanup(30s, 0s)});
  MakeUnique(ball, 60s);
  const std::string uid = ball->UID();
  RunLine(alice, "get ball");
  RunLine(alice, "junk ball");
  // The reset fired just as something else brought the ball back, and Alice took it again.
  World::Script(hall, "$RESET " + uid);
  RunLine(alice, "get ball");
  world.ClearOutput();
  EXPECT_EQ(World::Script(hall, "$RESET " + uid), "$RESET");
  events.Pass(60s);  // the ball's own reset was cancelled when it came back
  // Its clean-up fired as Bob picked it up.
  RunLine(alice, "drop ball");
  RunLine(bob, "get ball");
  World::Script(hall, "$CLEANUP " + uid);
  events.Pass(60s);
  EXPECT_EQ(WhereIs(ball), &World::InventoryOf(bob));
  EXPECT_FALSE(OutOfPlay(ball));
  world.ClearOutput();

  // A copy that was junked and freed, a junked actor, a creature carried or sent home: each
  // late event does nothing, and an action does not come back.
  const attr::ThingPtr crumb = world.Item("a crumb", hall, {"CRUMB"});
  const std::string crumbUid = crumb->UID();
  RunLine(alice, "junk crumb");
  World::Script(hall, "$CLEANUP " + crumbUid);
  const attr::ThingPtr bag = world.Container("a bag", hall, {"BAG"});
  RunLine(alice, "junk bag");
  World::Script(bag, "$RESET " + uid);
  const attr::ThingPtr goose = Creature("a grey goose", "GOOSE", "$ACT honks.");
  MakeUnique(goose, 600s);
  RunLine(alice, "get goose");
  world.ClearOutput();
  World::Script(goose, "$ACTION $ACT honks.");
  events.Pass(120s);
  for (const attr::ThingPtr& p : {alice, bob, carol}) EXPECT_EQ(world.Output(p), "");
  RunLine(alice, "junk goose");
  world.ClearOutput();
  World::Script(goose, "$ACTION $ACT honks.");
  events.Pass(300s);
  EXPECT_TRUE(OutOfPlay(goose));
  for (const attr::ThingPtr& p : {alice, bob, carol}) EXPECT_EQ(world.Output(p), "");
}

}  // namespace
}  // namespace cmd::handlers
