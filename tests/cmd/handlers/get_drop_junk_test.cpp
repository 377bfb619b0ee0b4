// GET, DROP and JUNK through the engine: the exact bytes for the actor and the onlookers, where
// the Things end up, and how many rounds a command takes for the locks it needs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/cleanup.h"
#include "attr/narrative.h"
#include "attr/onreset.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "attr/vetoes.h"
#include "attr/wearable.h"
#include "attr/wieldable.h"
#include "cmd/command_fixture.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using namespace std::chrono_literals;
using harness::World;
using ::testing::Contains;

// Alice acts and Bob looks on in the hall, while Carol stands in a location with no way to it,
// whose lock a command must ask for separately. Alice and Bob answer to THING, so a command for
// all THINGs meets players too.
class GetDropJunkTest : public ::testing::Test {
 protected:
  // A Thing that comes back to where it lies now, `after` once it has gone home.
  static void MakeUnique(const attr::ThingPtr& t, std::chrono::seconds after) {
    // The third argument is false for a Thing that itself goes home; the tests pass true there for
    // a template that stays behind and gives out copies.
    Give(t, {attr::NewReset(after, 0s, false, false)});
    // The origin is set under the lock of the outermost inventory around the Thing, held until the
    // function returns. The Thing must already lie somewhere, because WhereIs(t) is dereferenced.
    const attr::HeldLocks lock(WhereIs(t)->Outermost());
    attr::FindLocate(*t).SetOrigin(WhereIs(t));
  }
  // Fixed scenery, placed with its Narrative so that it lies among the narratives.
  attr::ThingPtr Scenery(std::string name, const attr::ThingPtr& where,
                         std::vector<std::string> aliases) {
    // Built by hand instead of with world.Item, because the Narrative has to be there before Place
    // puts the Thing among the contents.
    const attr::ThingPtr t = attr::Thing::New(
        {attr::NewName(std::move(name)), attr::NewAlias(aliases), attr::NewNarrative()});
    world.Place(t, where);
    return t;
  }
  static bool Holds(const attr::ThingPtr& holder, const attr::ThingPtr& t) {
    // Compares the inventory the Thing lies in directly, so something inside a bag is held by the
    // bag and not by whoever has the bag. It says nothing about being in play: a junked Thing can
    // be held by its home and still be out of play.
    return WhereIs(t) == &World::InventoryOf(holder);
  }

  World world;
  TimedEvents events;  // after the world: stopped before the world goes
  attr::ThingPtr hall = world.Location("Hall");
  attr::ThingPtr far = world.Location("Far away");  // no way there: another zone, as it were
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE", "THING"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB", "THING"});
  attr::ThingPtr carol = world.Player("Carol", far, {"CAROL"});
};

TEST_F(GetDropJunkTest, GetAllTakesTheItemsAndTellsWhyNotTheRest) {
  const attr::ThingPtr ball = world.Item("a red ball", hall, {"BALL", "THING"});
  const attr::ThingPtr apple = world.Item("an apple", hall, {"APPLE", "THING"});
  Scenery("the old well", hall, {"WELL", "THING"});
  // Five Things answer to THING: Alice, Bob, the ball, the apple and the well. The replies come
  // with the players first, then the items, then the scenery.
  const Ran ran = RunLine(alice, "get all thing");
  // The command succeeds although three of the five are refused.
  EXPECT_TRUE(ran.ok);
  // Two rounds are enough when everything lies under the location's own lock; a home elsewhere
  // makes it three, as in the tests further down.
  EXPECT_EQ(ran.rounds, 2);
  EXPECT_EQ(world.Output(alice),
            toActor(lines({yellow("Trying to pick youreself up by your bootlaces?"),
                           red("Bob does not want to be picked up!"),
                           green("You get the red ball."), green("You get the apple."),
                           red("For some reason you cannot get the old well.")})));
  // Onlookers read only what was taken. The refusals stay with Alice, and Bob is not told that she
  // tried to pick him up.
  EXPECT_EQ(world.Output(bob), toOther(lines({yellow("You see Alice get a red ball."),
                                              yellow("You see Alice get an apple.")})));
  EXPECT_TRUE(Holds(alice, ball));
  EXPECT_TRUE(Holds(alice, apple));
  EXPECT_TRUE(Holds(hall, bob));
}

// ALL alone tries everything here, each refused or taken as if named.
TEST_F(GetDropJunkTest, GetAllAloneTriesEverythingHere) {
  const attr::ThingPtr ball = world.Item("a red ball", hall, {"BALL"});
  const attr::ThingPtr apple = world.Item("an apple", hall, {"APPLE"});
  Scenery("the old well", hall, {"WELL"});
  // Kept apart from the well's line because the items taken are reported between them. When
  // nothing is left to take, the two follow each other directly.
  const std::string refused = lines({yellow("Trying to pick youreself up by your bootlaces?"),
                                     red("Bob does not want to be picked up!")});
  const std::string well = red("For some reason you cannot get the old well.");
  EXPECT_TRUE(RunLine(alice, "get all").ok);
  EXPECT_EQ(
      world.Output(alice),
      toActor(lines({refused, green("You get the red ball."), green("You get the apple."), well})));
  EXPECT_EQ(world.Output(bob), toOther(lines({yellow("You see Alice get a red ball."),
                                              yellow("You see Alice get an apple.")})));
  EXPECT_TRUE(Holds(alice, ball));
  EXPECT_TRUE(Holds(alice, apple));

  // The ball and the apple are carried now and no longer lie here, so only the refusals remain.
  // The command still reports success, so ok does not mean that something was taken.
  EXPECT_TRUE(RunLine(alice, "get all").ok);
  EXPECT_EQ(world.Output(alice), toActor(lines({refused, well})));
  EXPECT_EQ(world.Output(bob), "");
  // Alone, the actor is told there is nothing, not that it cannot lift itself.
  EXPECT_TRUE(RunLine(carol, "get all").ok);
  EXPECT_EQ(world.Output(carol), toActor(red("There is nothing here to get.")));
  // ME is the actor, as its name is.
  RunLine(alice, "get me");
  EXPECT_EQ(world.Output(alice), toActor(yellow("Trying to pick youreself up by your bootlaces?")));
}

TEST_F(GetDropJunkTest, GetRefusals) {
  world.Item("a red ball", hall, {"BALL"});
  const attr::ThingPtr statue = world.Item("a statue", hall, {"STATUE"});
  Give(statue, {attr::NewVetoes({attr::NewVeto("GET", "The statue is far too heavy.")})});
  struct refusal {
    std::string line;
    std::string actor;
  };
  // THE alone counts as no word at all, so "get the" reads like a bare "get". There is one ball,
  // so "2nd" asks for one too many.
  for (const refusal& r : {
           refusal{"get", yellow("You go to get... something?")},
           refusal{"get the", yellow("You go to get... something?")},
           refusal{"get hat", red("You see no 'HAT' to get.")},
           refusal{"get 2nd ball", red("You don't see that many 'BALL' to get.")},
           refusal{"get statue", red("The statue is far too heavy.")},
       }) {
    RunLine(alice, r.line);
    EXPECT_EQ(world.Output(alice), toActor(r.actor)) << r.line;
    EXPECT_EQ(world.Output(bob), "") << r.line;
  }
  EXPECT_TRUE(Holds(hall, statue));

  // A place can forbid taking anything there; one who cannot carry is told so first.
  Give(hall, {attr::NewVetoes({attr::NewVeto("GET", "Nothing leaves the hall.")})});
  RunLine(alice, "get ball");
  EXPECT_EQ(world.Output(alice), toActor(red("Nothing leaves the hall.")));
  // The ghost has a name and a player but no inventory, which world.Player would have given it.
  // Its output goes to a writer of the test's own and is read from there.
  const auto writer = std::make_shared<harness::CaptureWriter>();
  const attr::ThingPtr ghost =
      attr::Thing::New({attr::NewName("a ghost"), attr::NewPlayer(writer)});
  world.Place(ghost, hall);
  RunLine(ghost, "get ball");
  // The hall's veto still stands, so this reply shows that the missing inventory is noticed before
  // the place is asked.
  EXPECT_EQ(writer->Take(), toActor(red("You can't carry anything!")));
}

TEST_F(GetDropJunkTest, GetFromASpawningTemplateTakesACopyAndTheTemplateWaitsForItsReset) {
  const attr::ThingPtr loaf = world.Item("a crusty loaf", hall, {"LOAF"});
  // True as the third argument makes the loaf a template: GET hands out a copy, and the loaf
  // itself is away for 60 seconds.
  Give(loaf, {attr::NewReset(60s, 0s, true, false),
              attr::NewOnReset("A fresh loaf appears on the counter.")});
  {
    // The inner block releases the hall's lock before RunLine, whose command needs the same lock.
    const attr::HeldLocks lock(World::InventoryOf(hall));
    attr::FindLocate(*loaf).SetOrigin(&World::InventoryOf(hall));
  }
  EXPECT_TRUE(RunLine(alice, "get loaf").ok);
  EXPECT_EQ(world.Output(alice), toActor(green("You get the crusty loaf.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice get a crusty loaf.")));
  // The template has left play and Alice carries exactly one Thing, which is not the template. The
  // messages above do not give this away: they read as for any other item.
  EXPECT_TRUE(OutOfPlay(loaf));
  const std::vector<attr::ThingPtr> carried = World::InventoryOf(alice).Contents();
  ASSERT_EQ(carried.size(), 1u);
  EXPECT_NE(carried.front(), loaf);
  // The copy has no reset of its own, so it cannot spawn further copies or come back once it is
  // junked.
  EXPECT_FALSE(attr::FindReset(*carried.front()).Found());

  // Exactly the template's delay, as its second duration is zero.
  events.Pass(60s);
  EXPECT_FALSE(OutOfPlay(loaf));
  EXPECT_EQ(world.Output(bob), toOther(yellow("A fresh loaf appears on the counter.")));
  // Alice is told too: the location, not Alice, brought the loaf back.
  EXPECT_EQ(world.Output(alice), toOther(yellow("A fresh loaf appears on the counter.")));
}

TEST_F(GetDropJunkTest, GetTakesTheLocksOfEveryTemplatesHomeBeforeTakingAnything) {
  const attr::ThingPtr ball = world.Item("a red ball", hall, {"BALL"});
  const attr::ThingPtr loaf = world.Item("a crusty loaf", hall, {"LOAF"});
  Give(loaf, {attr::NewReset(60s, 0s, true, false)});
  {
    // The loaf lies in the hall but gets a home in the other location, so both locks are held
    // while the origin is set.
    const attr::HeldLocks locks(World::InventoryOf(hall), World::InventoryOf(far));
    attr::FindLocate(*loaf).SetOrigin(&World::InventoryOf(far));
  }
  // The ball comes first on purpose. If it were taken before the need for the far lock was found,
  // the repeated round would meet a ball already carried; the single line for each item below
  // shows that this does not happen.
  const Ran ran = RunLine(alice, "get ball loaf");
  EXPECT_EQ(ran.rounds, 3);
  // The home's lock was held although the loaf never lay there and nobody in the command stands
  // there.
  EXPECT_THAT(ran.locks, Contains(&World::InventoryOf(far)));
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You get the red ball."), green("You get the crusty loaf.")})));
  EXPECT_EQ(world.Output(bob), toOther(lines({yellow("You see Alice get a red ball."),
                                              yellow("You see Alice get a crusty loaf.")})));
  EXPECT_TRUE(Holds(alice, ball));
  // The ball and the loaf's copy. The copy is a new Thing, so Holds(alice, loaf) could not find it
  // and the number is checked instead.
  EXPECT_EQ(World::InventoryOf(alice).Contents().size(), 2u);
}

TEST_F(GetDropJunkTest, DropRemovesWhatIsInUseFirstUnlessTheRemoveIsRefused) {
  Give(alice, {attr::NewPlayerBody()});
  const attr::ThingPtr sword = world.Item("a black sword", alice, {"SWORD"});
  // The veto is on REMOVE and not on DROP: dropping a thing in use has to take it off first, and
  // that is the step refused here.
  Give(sword, {attr::NewWieldable({"HAND"}),
               attr::NewVetoes({attr::NewVeto("REMOVE", "The sword clings to your hand.")})});
  const attr::ThingPtr cloak = world.Item("a grey cloak", alice, {"CLOAK"});
  Give(cloak, {attr::NewWearable({"BACK"})});
  RunLine(alice, "wield sword");
  RunLine(alice, "wear cloak");
  // Discards the lines of WIELD and WEAR, so that the comparisons below see DROP alone.
  world.ClearOutput();

  // The sword's refusal does not end the command: the cloak named after it is still taken off and
  // dropped, and the whole counts as a success.
  const Ran ran = RunLine(alice, "drop sword cloak");
  EXPECT_TRUE(ran.ok);
  EXPECT_EQ(ran.rounds, 2);
  EXPECT_EQ(world.Output(alice), toActor(lines({red("The sword clings to your hand."),
                                                green("You stop wearing the grey cloak."),
                                                green("You drop the grey cloak.")})));
  EXPECT_EQ(world.Output(bob), toOther(lines({yellow("Alice stops wearing a grey cloak."),
                                              yellow("Alice drops a grey cloak.")})));
  EXPECT_TRUE(Holds(alice, sword));
  // A refused remove must leave the sword in the hand, not merely among the things carried.
  EXPECT_EQ(attr::FindBody(*alice).Usage(*sword), "wielding");
  EXPECT_TRUE(Holds(hall, cloak));
}

// DROP ALL lets go of what is not in use, and never undresses the actor.
TEST_F(GetDropJunkTest, DropAllLeavesWhatIsInUse) {
  Give(alice, {attr::NewPlayerBody()});
  const attr::ThingPtr cloak = world.Item("a grey cloak", alice, {"CLOAK"});
  Give(cloak, {attr::NewWearable({"BACK"})});
  const attr::ThingPtr ball = world.Item("a red ball", alice, {"BALL"});
  const attr::ThingPtr apple = world.Item("an apple", alice, {"APPLE"});
  RunLine(alice, "wear cloak");
  world.ClearOutput();
  EXPECT_TRUE(RunLine(alice, "drop all").ok);
  // The cloak is passed over without a word; no refusal is shown for what is in use.
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You drop the red ball."), green("You drop the apple.")})));
  EXPECT_EQ(world.Output(bob),
            toOther(lines({yellow("Alice drops a red ball."), yellow("Alice drops an apple.")})));
  EXPECT_TRUE(Holds(hall, ball));
  EXPECT_TRUE(Holds(hall, apple));
  EXPECT_TRUE(Holds(alice, cloak));
  EXPECT_TRUE(attr::FindBody(*alice).Using(*cloak));

  // Only the worn cloak is left. Nothing is dropped and Bob reads nothing, yet the command still
  // succeeds, as GET ALL does when everything is refused.
  EXPECT_TRUE(RunLine(alice, "drop all").ok);
  EXPECT_EQ(world.Output(alice), toActor(red("You have nothing to drop but what you are using.")));
  EXPECT_EQ(world.Output(bob), "");
  // DROP looks for the word among what Alice carries, so ME is not the actor here as it is for GET
  // and JUNK.
  RunLine(alice, "drop me");
  EXPECT_EQ(world.Output(alice), toActor(red("You have no 'ME' to drop.")));
}

TEST_F(GetDropJunkTest, DropRefusals) {
  // Asked before the ball exists: with nothing carried, the reply does not name the word typed.
  // Once Alice has something, an unknown word gets the reply with 'HAT' below.
  RunLine(alice, "drop ball");
  EXPECT_EQ(world.Output(alice), toActor(red("You don't have anything to drop.")));
  const attr::ThingPtr ball = world.Item("a red ball", alice, {"BALL"});
  // The hall forbids DROP for the whole loop, yet only the last line reads the veto. The words are
  // matched first, and the place is asked only about something that was found.
  Give(hall, {attr::NewVetoes({attr::NewVeto("DROP", "Keep the hall tidy.")})});
  struct refusal {
    std::string line;
    std::string actor;
  };
  for (const refusal& r : {
           refusal{"drop", yellow("You go to drop... something?")},
           refusal{"drop hat", red("You have no 'HAT' to drop.")},
           refusal{"drop 3rd ball", red("You don't have that many 'BALL' to drop.")},
           refusal{"drop ball", red("Keep the hall tidy.")},
       }) {
    RunLine(alice, r.line);
    EXPECT_EQ(world.Output(alice), toActor(r.actor)) << r.line;
    EXPECT_EQ(world.Output(bob), "") << r.line;
  }
  EXPECT_TRUE(Holds(alice, ball));
}

TEST_F(GetDropJunkTest, JunkRefusals) {
  Give(alice, {attr::NewPlayerBody()});
  const attr::ThingPtr cloak = world.Item("a grey cloak", alice, {"CLOAK"});
  Give(cloak, {attr::NewWearable({"BACK"})});
  RunLine(alice, "wear cloak");
  // Two balls, so that "all ball" matches more than one and "3rd ball" goes one past the end.
  world.Item("a red ball", hall, {"BALL"});
  world.Item("a blue ball", hall, {"BALL"});
  Scenery("the old well", hall, {"WELL"});
  const attr::ThingPtr bag = world.Container("a canvas bag", hall, {"BAG"});
  // The veto sits on the fish inside the bag, so junking the bag has to look into its contents.
  // The reply speaks of the bag and does not repeat the fish's own message.
  const attr::ThingPtr fish = world.Item("a wooden fish", bag, {"FISH"});
  Give(fish, {attr::NewVetoes({attr::NewVeto("JUNK", "The fish is somebody's gift.")})});
  world.ClearOutput();
  struct refusal {
    std::string line;
    std::string actor;
  };
  // JUNK reads all its words as one name, which is why "hat ball" is refused as 'HAT BALL', where
  // GET and DROP take such words as two things.
  for (const refusal& r : {
           refusal{"junk", yellow("You go to junk... something?")},
           refusal{"junk hat", red("You see no 'HAT' to junk.")},
           refusal{"junk hat ball", red("You see no 'HAT BALL' to junk.")},
           refusal{"junk 3rd ball", red("There are not that many 'BALL' to junk.")},
           refusal{"junk all ball", red("You can only junk one thing at a time.")},
           // One thing at a time: ALL alone stays a word that names nothing.
           refusal{"junk all", red("You see no 'ALL' to junk.")},
           refusal{"junk me", red("Alice does not want to be junked!")},
           refusal{"junk well", red("You cannot junk the old well.")},
           refusal{"junk bob", red("Bob does not want to be junked!")},
           refusal{"junk cloak", red("You connot junk the grey cloak while wearing it.")},
           refusal{"junk bag", red("The canvas bag seems to contain something that cannot be "
                                   "junked.")},
       }) {
    // A refusal is a failure here, and onlookers read nothing, not even Bob when he is the one
    // named.
    EXPECT_FALSE(RunLine(alice, r.line).ok) << r.line;
    EXPECT_EQ(world.Output(alice), toActor(r.actor)) << r.line;
    EXPECT_EQ(world.Output(bob), "") << r.line;
  }
  // The bag's refusal has to come before anything is undone: it still lies in the hall, still
  // holds the fish and has not been freed.
  EXPECT_TRUE(Holds(hall, bag));
  EXPECT_TRUE(Holds(bag, fish));
  EXPECT_FALSE(bag->Freed());
}

TEST_F(GetDropJunkTest, JunkSendsAUniqueItemHomeToAnotherZoneInTheRoundThatHoldsItsLock) {
  const attr::ThingPtr ball = world.Item("a red ball", far, {"BALL"});
  Give(ball, {attr::NewOnReset("")});  // it comes back silently
  // Called while the ball still lies in the far location, which makes that its home. After the
  // move below it would record Alice's inventory instead.
  MakeUnique(ball, 60s);
  {
    // The move touches both places: the ball leaves the far inventory and enters Alice's, which
    // lies inside the hall.
    const attr::HeldLocks locks(World::InventoryOf(hall), World::InventoryOf(far));
    World::InventoryOf(far).Move(ball, World::InventoryOf(alice));
  }
  const Ran ran = RunLine(alice, "junk ball");
  EXPECT_TRUE(ran.ok);
  EXPECT_EQ(ran.rounds, 3);  // the location, then with the origin's lock too
  EXPECT_THAT(ran.locks, Contains(&World::InventoryOf(far)));
  EXPECT_EQ(world.Output(alice), toActor(green("You junk the red ball.")));
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice junk a red ball.")));
  EXPECT_EQ(world.Output(carol), "");
  // The ball is back in its home's inventory at once but stays out of play until its reset, so
  // both checks hold together.
  EXPECT_TRUE(Holds(far, ball));
  EXPECT_TRUE(OutOfPlay(ball));

  // 59 and 1 make the 60 seconds given to MakeUnique: one second short, the ball must still be
  // away.
  events.Pass(59s);
  EXPECT_TRUE(OutOfPlay(ball));
  events.Pass(1s);
  EXPECT_FALSE(OutOfPlay(ball));
  EXPECT_EQ(world.Output(carol), "");
}

TEST_F(GetDropJunkTest, JunkedThingsGoHomeOrAreGone) {
  // Without a reset of its own, a Thing with a home is put back after the queue's shortest
  // delay, with the default notice; one without a home, or a spawned copy, is freed.
  const attr::ThingPtr ball = world.Item("a red ball", far, {"BALL"});
  {
    // The ball lies in the place that becomes its home, so one lock covers both.
    const attr::HeldLocks lock(World::InventoryOf(far));
    attr::FindLocate(*ball).SetOrigin(&World::InventoryOf(far));
  }
  const attr::ThingPtr apple = world.Item("an apple", hall, {"APPLE"});
  const attr::ThingPtr loaf = world.Item("a crusty loaf", hall, {"LOAF"});
  Give(loaf, {attr::NewReset(60s, 0s, true, false)});
  {
    // The loaf's origin needs the hall's lock and the move needs both. The ball now lies in the
    // hall while its home stays the far location.
    const attr::HeldLocks locks(World::InventoryOf(hall), World::InventoryOf(far));
    attr::FindLocate(*loaf).SetOrigin(&World::InventoryOf(hall));
    World::InventoryOf(far).Move(ball, World::InventoryOf(hall));
  }
  // Puts a copy in Alice's inventory and takes the template out of play, so "junk loaf" below can
  // only find the copy.
  RunLine(alice, "get loaf");
  // The copy is all that Alice carries. The pointer is kept so that the test can still ask it
  // after the junking whether it was freed.
  const attr::ThingPtr copy = World::InventoryOf(alice).Contents().front();
  world.ClearOutput();

  for (const std::string line : {"junk ball", "junk apple", "junk loaf"}) {
    EXPECT_TRUE(RunLine(alice, line).ok) << line;
  }
  EXPECT_TRUE(OutOfPlay(ball));
  EXPECT_TRUE(apple->Freed());
  EXPECT_TRUE(copy->Freed());
  // Bob's output is not read between the commands, so it holds three separate messages, each with
  // its own leading newline and prompt, where the lines of a single command would share one.
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice junk a red ball.")) +
                                   toOther(yellow("You see Alice junk an apple.")) +
                                   toOther(yellow("You see Alice junk a crusty loaf.")));
  events.Pass(1s);
  EXPECT_FALSE(OutOfPlay(ball));
  // Carol reads this because she stands at the ball's home. The ball was junked in the hall but
  // comes back in the far location.
  EXPECT_EQ(world.Output(carol),
            toOther(yellow("You notice a red ball that you didn't see before.")));
}

}  // namespace
}  // namespace cmd::handlers
