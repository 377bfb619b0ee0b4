// PUT and TAKE through the engine: the exact bytes for the actor and the onlookers, where the
// Things end up, and what starts or stops their clean-up.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/cleanup.h"
#include "attr/narrative.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "attr/vetoes.h"
#include "attr/wieldable.h"
#include "cmd/command_fixture.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using namespace std::chrono_literals;
using harness::World;

// Alice carries a bag, two balls and an apple, and a chest stands in the hall; Bob only watches.
// Nearly every test types a line as Alice, compares what both read, then checks which inventory
// holds each Thing.
class PutTakeTest : public ::testing::Test {
 protected:
  PutTakeTest() {
    // WIELD and the check for items in use need a body. The balls get a clean-up of 60 seconds so
    // that a test can see it start and stop; the apple has none.
    Give(alice, {attr::NewPlayerBody()});
    for (const attr::ThingPtr& ball : {redBall, blueBall}) Give(ball, {attr::NewCleanup(60s, 0s)});
  }
  // Stops timed events before any member goes, so that no clean-up runs against a world being
  // taken down.
  ~PutTakeTest() override { events.Stop(); }

  // True for the direct holder only: a ball in the bag that Alice carries is in the bag and not in
  // Alice.
  static bool In(const attr::ThingPtr& holder, const attr::ThingPtr& t) {
    return WhereIs(t) == &World::InventoryOf(holder);
  }
  bool cleaningUp(const attr::ThingPtr& t) const {
    // The hall's lock also covers what lies in the chest or is carried by Alice, since both stand
    // in the hall.
    const attr::HeldLocks lock(World::InventoryOf(hall));
    return attr::FindCleanup(*t).Active();
  }

  World world;
  TimedEvents events;  // after the world: stopped before the world goes
  attr::ThingPtr hall = world.Location("The hall");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
  // Made before any other BOX, so where a test adds a second one, this chest is the first match
  // for that word.
  attr::ThingPtr chest = world.Container("an oak chest", hall, {"CHEST", "BOX"});
  // The order in which Alice's items are made, bag, red ball, blue ball, apple, is the order in
  // which the tests with ALL expect them to be handled.
  attr::ThingPtr bag = world.Container("a cloth bag", alice, {"BAG"});
  attr::ThingPtr redBall = world.Item("a red ball", alice, {"BALL"});
  attr::ThingPtr blueBall = world.Item("a blue ball", alice, {"BALL"});
  attr::ThingPtr apple = world.Item("an apple", alice, {"APPLE"});
};

TEST_F(PutTakeTest, PutAllStartsTheCleanUpOfWhatLiesInAContainerNobodyCarries) {
  // INTO and THE are filler: the ball is the item and the last name is the container.
  const Ran ran = RunLine(alice, "put all ball into the chest");
  EXPECT_TRUE(ran.ok);
  EXPECT_EQ(ran.rounds, 2);
  // The actor reads one line for each ball. Bob gets a single line for both, and it does not
  // reveal what was moved.
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You put the red ball into the oak chest."),
                           green("You put the blue ball into the oak chest.")})));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice put something into an oak chest.")));
  EXPECT_TRUE(In(chest, redBall));
  EXPECT_TRUE(In(chest, blueBall));
  // The chest is not carried by anyone, so a ball put in it counts as left behind and its clean-up
  // starts.
  EXPECT_TRUE(cleaningUp(redBall));

  EXPECT_TRUE(RunLine(alice, "take all ball from chest").ok);
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You take the red ball out of the oak chest."),
                           green("You take the blue ball out of the oak chest.")})));
  EXPECT_EQ(world.Output(bob),
            toOther(yellow("You see Alice take something out of an oak chest.")));
  // Taking the balls back stops the clean-up that PUT had started; otherwise they could vanish out
  // of Alice's hands.
  EXPECT_TRUE(In(alice, redBall));
  EXPECT_FALSE(cleaningUp(redBall));
  EXPECT_FALSE(cleaningUp(blueBall));
}

TEST_F(PutTakeTest, ContainersGoIntoContainersWithWhatTheyHold) {
  // BALL fits both balls, and without ALL the first one, the red, is used.
  RunLine(alice, "put ball bag");
  EXPECT_EQ(world.Output(alice), toActor(green("You put the red ball into the cloth bag.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice put something into a cloth bag.")));
  EXPECT_FALSE(cleaningUp(redBall));  // the bag is carried

  RunLine(alice, "put bag chest");
  // The bag moves as a whole. The ball keeps the bag as its direct holder, although it now lies in
  // the chest too.
  EXPECT_TRUE(In(chest, bag));
  EXPECT_TRUE(In(bag, redBall));
  // Only what is put in starts its clean-up, not what it holds.
  EXPECT_FALSE(cleaningUp(redBall));
  // The messages about the bag follow the pattern checked above, so they are dropped before the
  // way back is tested.
  world.ClearOutput();

  RunLine(alice, "take bag chest");
  EXPECT_EQ(world.Output(alice), toActor(green("You take the cloth bag out of the oak chest.")));
  EXPECT_EQ(world.Output(bob),
            toOther(yellow("You see Alice take something out of an oak chest.")));
  // OUT OF is accepted as well as FROM, and as no such word at all. The bag is carried again, so
  // this takes from a container in Alice's own hands.
  EXPECT_TRUE(RunLine(alice, "take ball out of bag").ok);
  EXPECT_EQ(world.Output(alice), toActor(green("You take the red ball out of the cloth bag.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice take something out of a cloth bag.")));
  // Both are now held directly by Alice, so the ball has left the bag and not merely come along
  // with it.
  EXPECT_TRUE(In(alice, redBall));
  EXPECT_TRUE(In(alice, bag));
}

TEST_F(PutTakeTest, PutRefusals) {
  // With the chest this makes two containers called BOX, needed for the rows where the container
  // is ambiguous.
  world.Container("a wooden box", hall, {"BOX"});
  // PUTIN is asked of the container and PUT of the item, so the chest refuses whatever is put in
  // while the apple refuses to go anywhere.
  Give(chest, {attr::NewVetoes({attr::NewVeto("PUTIN", "The chest is locked.")})});
  Give(apple, {attr::NewVetoes({attr::NewVeto("PUT", "The apple is too ripe to pack.")})});
  struct refusal {
    std::string line;
    std::string actor;
    // The default lets the rows leave this out, so the one refusal that Bob notices stands out.
    std::string observers = {};  // what Bob reads; empty for nothing
  };
  // The wording depends on how far the line was understood. "put hat" has no container and speaks
  // of "anything"; "put hat foo bag" has found one, so it names the bag and joins the unknown
  // words into 'HAT FOO'.
  for (const refusal& r : {
           refusal{"put", yellow("You go to put something into something else...")},
           refusal{"put the", yellow("You go to put something into something else...")},
           refusal{"put ball", red("What did you want to put a red ball into?")},
           refusal{"put bag", red("Did you want to put something into a cloth bag?")},
           refusal{"put ball apple", red("An apple isn't something you can put things in.")},
           refusal{"put hat", red("You have no 'HAT' to put into anything.")},
           refusal{"put ball hat", red("You see no 'HAT' to put things into.")},
           refusal{"put 2nd bag", red("You don't have that many 'BAG' to put into anything.")},
           refusal{"put ball 2nd bag", red("You don't see that many 'BAG' to put things into.")},
           refusal{"put 2 box", red("You go to put things into... something?")},
           refusal{"put ball all box",
                   red("You can only put things into one container at a time.")},
           refusal{"put ball chest", red("The chest is locked.")},
           refusal{"put ball bob", red("You can't put anything into Bob!")},
           refusal{"put hat foo bag", red("You have no 'HAT FOO' to put into the cloth bag.")},
           refusal{"put 3rd ball bag",
                   red("You don't have that many 'BALL' to put into the cloth bag.")},
           refusal{"put apple bag", red("The apple is too ripe to pack.")},
           refusal{"put bag bag",
                   yellow("It might be interesting to put a cloth bag inside itself, but probably "
                          "paradoxical as well."),
                   yellow("Alice seems to be trying to turn a cloth bag into a paradox.")},
       }) {
    RunLine(alice, r.line);
    EXPECT_EQ(world.Output(alice), toActor(r.actor)) << r.line;
    // Only the attempt to put the bag inside itself is visible to others; the rest must leave
    // Bob's buffer empty.
    EXPECT_EQ(world.Output(bob), r.observers.empty() ? "" : toOther(r.observers)) << r.line;
  }
  // Not one of the refusals may have moved anything, including the one that was shown to Bob.
  for (const attr::ThingPtr& t : {bag, redBall, blueBall, apple}) EXPECT_TRUE(In(alice, t));
}

TEST_F(PutTakeTest, TakeRefusals) {
  world.Container("a wooden box", hall, {"BOX"});
  const attr::ThingPtr crate = world.Container("a crate", hall, {"CRATE"});
  // TAKEOUT is asked of the container and TAKE of the item, the mirror of the two used for PUT.
  Give(crate, {attr::NewVetoes({attr::NewVeto("TAKEOUT", "The crate is nailed shut.")})});
  // The coin lies in the chest, which allows taking, so the refusal must come from the coin
  // itself.
  const attr::ThingPtr coin = world.Item("a coin", chest, {"COIN"});
  Give(coin, {attr::NewVetoes({attr::NewVeto("TAKE", "The coin is glued down.")})});
  world.Item("a cup", chest, {"CUP"});
  struct refusal {
    std::string line;
    std::string actor;
    std::string observers = {};  // what Bob reads; empty for nothing
  };
  // What onlookers read when the words name nothing in the container: the actor did reach in, so
  // the attempt is visible.
  const std::string rummage = yellow("You see Alice rummage around in an oak chest.");
  // A name that fits no container gives "What did you want to take", while a found item with a
  // wrong container complains about the container. The last row partly succeeds: the cup really
  // leaves the chest between two failures.
  for (const refusal& r : {
           refusal{"take", yellow("You go to take something out of something else...")},
           refusal{"take chest", red("Did you want to take something from the oak chest?")},
           refusal{"take 2 box", red("You go to take things out of... something?")},
           refusal{"take cup apple", red("You cannot take anything from the apple.")},
           refusal{"take apple", red("You cannot take anything from the apple.")},
           refusal{"take hat", red("What did you want to take 'HAT' out of?")},
           refusal{"take 3rd chest", red("What did you want to take 'CHEST' out of?")},
           refusal{"take cup hat", red("You see no 'HAT' to take things out of.")},
           refusal{"take cup 3rd chest",
                   red("You don't see that many 'CHEST' to take things out of.")},
           refusal{"take cup all box",
                   red("You can only take things from one container at a time.")},
           refusal{"take cup crate", red("The crate is nailed shut.")},
           refusal{"take coin chest", red("The coin is glued down.")},
           refusal{"take 2nd cup chest",
                   red("There are not that many 'CUP' to take from the oak chest.")},
           // Three words in a row that name nothing are one description.
           refusal{"take hat foo bar chest",
                   red("The oak chest does not seem to contain 'HAT FOO BAR'."), rummage},
           // Two apart are two; observers still hear of the rummaging once.
           refusal{"take hat cup foo chest",
                   lines({red("The oak chest does not seem to contain 'HAT'."),
                          green("You take the cup out of the oak chest."),
                          red("The oak chest does not seem to contain 'FOO'.")}),
                   lines({rummage, yellow("You see Alice take something out of an oak chest.")})},
       }) {
    RunLine(alice, r.line);
    EXPECT_EQ(world.Output(alice), toActor(r.actor)) << r.line;
    // Rows without text for observers demand silence, so failing before reaching into a container
    // must not be announced.
    EXPECT_EQ(world.Output(bob), r.observers.empty() ? "" : toOther(r.observers)) << r.line;
  }
  // The veto was more than a message: the coin has stayed where it was.
  EXPECT_TRUE(In(chest, coin));
}

TEST_F(PutTakeTest, FixedThingsStayAndObserversHearOfTheTroubleOnce) {
  // Two Things with one alias, so that ALL meets the same obstacle twice in one command. The
  // narrative attribute is what marks them as fixed.
  for (const char* name : {"a carved figure", "a brass plaque"}) {
    const attr::ThingPtr fixed =
        attr::Thing::New({attr::NewName(name), attr::NewAlias({"FIXED"}), attr::NewNarrative()});
    world.Place(fixed, chest);
  }
  world.Item("a cup", chest, {"CUP"});
  // The command succeeds although two of the three items were refused, and the refusals do not
  // keep it from going on to the cup.
  EXPECT_TRUE(RunLine(alice, "take all fixed cup chest").ok);
  // Alice gets a line for each item in the order handled. Bob's two refusals are folded into one
  // line, followed by one for the cup.
  EXPECT_EQ(world.Output(alice),
            toActor(lines({red("For some reason you cannot take the carved figure from the oak "
                               "chest."),
                           red("For some reason you cannot take the brass plaque from the oak "
                               "chest."),
                           green("You take the cup out of the oak chest.")})));
  EXPECT_EQ(world.Output(bob),
            toOther(lines({yellow("You see Alice having trouble removing something from an oak "
                                  "chest."),
                           yellow("You see Alice take something out of an oak chest.")})));
}

// A leading ALL names the items, not the containers: every carried item but the container and
// what is in use, or everything the container holds.
TEST_F(PutTakeTest, PutAllAndTakeAllMoveEverythingButTheContainerAndWhatIsInUse) {
  // Made last, so it comes after the apple in what Alice carries; the test then shows that it is
  // passed over because it is in use.
  const attr::ThingPtr sword = world.Item("a short sword", alice, {"SWORD"});
  Give(sword, {attr::NewWieldable({"HAND"})});
  // Wielding is what puts the sword in use. Without this step PUT ALL would treat it like the
  // other items.
  RunLine(alice, "wield sword");
  world.ClearOutput();
  // The bag is itself among the carried items, and it has to be left out here or it would be put
  // into itself.
  EXPECT_TRUE(RunLine(alice, "put all bag").ok);
  EXPECT_EQ(world.Output(alice), toActor(lines({green("You put the red ball into the cloth bag."),
                                                green("You put the blue ball into the cloth bag."),
                                                green("You put the apple into the cloth bag.")})));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice put something into a cloth bag.")));
  for (const attr::ThingPtr& t : {redBall, blueBall, apple}) EXPECT_TRUE(In(bag, t));
  EXPECT_TRUE(In(alice, bag));
  EXPECT_TRUE(In(alice, sword));
  // Besides staying with Alice, the sword must still be in her hand: ALL may not unwield it,
  // although naming it in PUT does.
  EXPECT_TRUE(attr::FindBody(*alice).Using(*sword));

  // Nothing is left but the bag and the sword in hand.
  EXPECT_TRUE(RunLine(alice, "put all into the bag").ok);
  EXPECT_EQ(world.Output(alice), toActor(red("You have nothing to put into the cloth bag.")));
  EXPECT_EQ(world.Output(bob), "");

  // The items come out in the order in which they went in.
  EXPECT_TRUE(RunLine(alice, "take all out of the bag").ok);
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You take the red ball out of the cloth bag."),
                           green("You take the blue ball out of the cloth bag."),
                           green("You take the apple out of the cloth bag.")})));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice take something out of a cloth bag.")));
  for (const attr::ThingPtr& t : {redBall, blueBall, apple}) EXPECT_TRUE(In(alice, t));

  // An empty container: the onlookers see the actor rummage, as for words that name nothing.
  EXPECT_TRUE(RunLine(alice, "take all bag").ok);
  EXPECT_EQ(world.Output(alice), toActor(red("The cloth bag does not seem to contain anything.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice rummage around in a cloth bag.")));
}

// With two containers of that name, PUT ALL and TAKE ALL use the first, as for one item.
TEST_F(PutTakeTest, AllBeforeAContainerNamedTwiceUsesTheFirst) {
  // The second BOX, made after the chest. Its cup is a marker: if either command used this
  // container, its contents would change.
  const attr::ThingPtr box = world.Container("a wooden box", hall, {"BOX"});
  world.Item("a cup", box, {"CUP"});
  // The bag is not the container this time, so it is moved like any other item.
  RunLine(alice, "put all box");
  EXPECT_EQ(world.Output(alice), toActor(lines({green("You put the cloth bag into the oak chest."),
                                                green("You put the red ball into the oak chest."),
                                                green("You put the blue ball into the oak chest."),
                                                green("You put the apple into the oak chest.")})));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice put something into an oak chest.")));
  // Nothing is in use in this test, so PUT ALL leaves Alice with nothing at all.
  EXPECT_TRUE(World::InventoryOf(alice).Empty());
  // Fixed things inside are refused one by one, the trouble told once.
  for (const char* name : {"a carved figure", "a brass plaque"}) {
    // Placed after the four items, so their refusals come last. They have no alias, which does not
    // matter as ALL does not go by names.
    world.Place(attr::Thing::New({attr::NewName(name), attr::NewNarrative()}), chest);
  }
  // Some refusals do not turn the command into a failure, the same as with items that are named.
  EXPECT_TRUE(RunLine(alice, "take all box").ok);
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You take the cloth bag out of the oak chest."),
                           green("You take the red ball out of the oak chest."),
                           green("You take the blue ball out of the oak chest."),
                           green("You take the apple out of the oak chest."),
                           red("For some reason you cannot take the carved figure from the oak "
                               "chest."),
                           red("For some reason you cannot take the brass plaque from the oak "
                               "chest.")})));
  // The trouble is told before the taking, although in Alice's text the refusals come after the
  // items.
  EXPECT_EQ(world.Output(bob),
            toOther(lines({yellow("You see Alice having trouble removing something from an oak "
                                  "chest."),
                           yellow("You see Alice take something out of an oak chest.")})));
  // Just the cup: neither command touched the second container.
  EXPECT_EQ(World::InventoryOf(box).Contents().size(), 1u);
}

TEST_F(PutTakeTest, PutRemovesAWieldedItemFirst) {
  const attr::ThingPtr sword = world.Item("a short sword", alice, {"SWORD"});
  // The item needs one HAND, which Alice's body can give it.
  Give(sword, {attr::NewWieldable({"HAND"})});
  RunLine(alice, "wield sword");
  world.ClearOutput();
  EXPECT_TRUE(RunLine(alice, "put sword chest").ok);
  // Naming a wielded item in PUT takes it out of use first, and both the actor and the onlookers
  // are told in that order.
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You stop wielding the short sword."),
                           green("You put the short sword into the oak chest.")})));
  EXPECT_EQ(world.Output(bob), toOther(lines({yellow("Alice stops wielding a short sword."),
                                              yellow("You see Alice put something into an oak "
                                                     "chest.")})));
  // Both halves matter: the sword has moved, and the body no longer counts it as in use. A body
  // still using a Thing that lies elsewhere would be wrong.
  EXPECT_TRUE(In(chest, sword));
  EXPECT_FALSE(attr::FindBody(*alice).Using(*sword));
}

TEST_F(PutTakeTest, TakeLeavesWhatTheContainersOwnBodyUses) {
  // Put together by hand because it needs both an inventory to take from and a body that can hold
  // things in use. It is not a player, so no output of its own is read.
  const attr::ThingPtr goblin =
      attr::Thing::New({attr::NewName("a goblin"), attr::NewAlias({"GOBLIN"}), attr::NewInventory(),
                        attr::NewBody({"HAND", "HAND"})});
  world.Place(goblin, hall);
  const attr::ThingPtr club = world.Item("a club", goblin, {"CLUB"});
  Give(club, {attr::NewWieldable({"HAND"})});
  world.Item("a bone", goblin, {"BONE"});
  // The goblin types the command itself, which makes the club used by its body and not by Alice's.
  RunLine(goblin, "wield club");
  world.ClearOutput();
  EXPECT_TRUE(RunLine(alice, "take club bone goblin").ok);
  // An item in use by the holder is refused with the words for fixed Things, and the bone, carried
  // but not in use, still comes out.
  EXPECT_EQ(world.Output(alice),
            toActor(lines({red("For some reason you cannot take the club from the goblin."),
                           green("You take the bone out of the goblin.")})));
  EXPECT_TRUE(In(goblin, club));
  // The refusal must leave the club in the goblin's hand and not merely in its inventory.
  EXPECT_TRUE(attr::FindBody(*goblin).Using(*club));
}

TEST_F(PutTakeTest, TakeFromASpawningTemplateTakesACopy) {
  const attr::ThingPtr loaf = world.Item("a crusty loaf", chest, {"LOAF"});
  // This Reset makes the loaf a template that spawns: taking it hands out a copy.
  Give(loaf, {attr::NewReset(60s, 0s, true, false)});
  {
    // The loaf is in play inside the chest, so its Locate is changed under the lock of the hall in
    // which the chest stands.
    const attr::HeldLocks lock(World::InventoryOf(hall));
    // The origin is the place the loaf belongs to, here the chest it already lies in.
    attr::FindLocate(*loaf).SetOrigin(&World::InventoryOf(chest));
  }
  EXPECT_TRUE(RunLine(alice, "take loaf chest").ok);
  EXPECT_EQ(world.Output(alice), toActor(green("You take the crusty loaf out of the oak chest.")));
  // The template itself does not go to Alice: it leaves play, and what she holds is another Thing.
  EXPECT_TRUE(OutOfPlay(loaf));
  const std::vector<attr::ThingPtr> carried = World::InventoryOf(alice).Contents();
  // Alice had four items, so one more makes five. This has to stop the test when it fails, because
  // the lines below read the last element.
  ASSERT_EQ(carried.size(), 5u);
  // New items go to the end, so the last one is the copy. It must be a different Thing that still
  // answers to the same alias.
  EXPECT_NE(carried.back(), loaf);
  EXPECT_TRUE(attr::FindAlias(*carried.back()).HasAlias("LOAF"));
}

TEST_F(PutTakeTest, OneWithoutAnInventoryHasNowhereToPutWhatItTakes) {
  world.Item("a cup", chest, {"CUP"});
  // The ghost is not made by the world's Player helper, so the test keeps its own writer and reads
  // the output from there.
  const auto writer = std::make_shared<harness::CaptureWriter>();
  const attr::ThingPtr ghost =
      attr::Thing::New({attr::NewName("a ghost"), attr::NewPlayer(writer)});
  world.Place(ghost, hall);
  RunLine(ghost, "take cup chest");
  // The cup and the chest are both found first, which is why the refusal can name them.
  EXPECT_EQ(writer->Take(),
            toActor(red("You have nowhere to put the cup if you remove it from the oak chest.")));
}

TEST_F(PutTakeTest, NothingNestsDeeperThanTheLimit) {
  // Alice stands at level 2, so a carried tower of 30 reaches the deepest level there is.
  const auto tower = [&](std::string name, std::size_t height) {
    attr::ThingPtr top = world.Container(name, alice, {name == "a tall tower" ? "TALL" : "SHORT"});
    attr::ThingPtr at = top;
    // Starts at 1 because the top already counts: a height of 30 adds 29 inner boxes.
    for (std::size_t i = 1; i < height; ++i) at = world.Container("a box", at, {"INNER"});
    return top;
  };
  // With Alice at level 2 this tower fills levels 3 to 32, the limit. The shorter one ends at 31
  // and so has one level to spare.
  const attr::ThingPtr tall = tower("a tall tower", attr::maxNesting - 2);
  const attr::ThingPtr shorter = tower("a short tower", attr::maxNesting - 3);
  // The bag is at level 3, so inside it the tower would run from 4 to 33, one too deep.
  RunLine(alice, "put tall bag");
  // The refusal uses the words for something that is no container at all, though the bag is one.
  EXPECT_EQ(world.Output(alice),
            toActor(red("A cloth bag isn't something you can put things in.")));
  EXPECT_TRUE(In(alice, tall));
  // On the floor the chest stands where Alice does: the tower keeps its depth there.
  RunLine(alice, "put tall short chest");
  // The chest is at level 2 like Alice, so both towers again start at level 3 and fit.
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You put the tall tower into the oak chest."),
                           green("You put the short tower into the oak chest.")})));
  // Brings the short tower back into Alice's hands, so that it can be tried with the bag that
  // refused the tall one.
  RunLine(alice, "take short chest");
  world.ClearOutput();
  RunLine(alice, "put short bag");
  // In the bag this tower runs from level 4 to 32, exactly the limit, so the last allowed depth is
  // accepted.
  EXPECT_EQ(world.Output(alice), toActor(green("You put the short tower into the cloth bag.")));
  EXPECT_TRUE(In(bag, shorter));
}

}  // namespace
}  // namespace cmd::handlers
