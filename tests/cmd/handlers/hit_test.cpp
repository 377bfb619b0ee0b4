// HIT through the engine: its refusals and vetoes, the damage, and a killing blow whose QUIT
// needs the lock of another zone, where each player sees each line once and the damage counts
// once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/health.h"
#include "attr/narrative.h"
#include "attr/reset.h"
#include "attr/vetoes.h"
#include "attr/wearable.h"
#include "cmd/command_fixture.h"
#include "cmd/handlers/hit.h"
#include "cmd/handlers/player_fixture.h"
#include "config/config.h"
#include "config/testing.h"
#include "stats/players.h"

namespace cmd::handlers {
namespace {

using namespace std::chrono_literals;
using command_fixture::FrozenHealth;
using command_fixture::Give;
using command_fixture::green;
using command_fixture::lines;
using command_fixture::OutOfPlay;
using command_fixture::Ran;
using command_fixture::red;
using command_fixture::RunLine;
using command_fixture::toOther;
using command_fixture::WhereIs;
using command_fixture::yellow;
using harness::World;
using ::testing::HasSubstr;
using ::testing::Not;

// Alice hits; Bob (with an account, a body and 30 of 30 points) is hit; Carol looks on.
class HitTest : public fixture::PlayerFileTest {
 protected:
  // The crowd test lowers a global setting, which would otherwise carry over into later tests in
  // the same process.
  void TearDown() override { config::ResetDefaults(); }

  // The using declarations above leave out toActor; the tests reach the one in command_fixture
  // through this member.
  static std::string toActor(std::string_view text) { return command_fixture::toActor(text); }
  static std::int64_t healthOf(const attr::ThingPtr& t) {
    return attr::FindHealth(*t).State().current;
  }
  static void SetHealth(const attr::ThingPtr& t, std::int64_t points) {
    // Adjust takes a change and not a total, so the difference is passed: from 30 points to 11 it
    // is -19.
    attr::FindHealth(*t).Adjust(points - healthOf(t));
  }

  // The world belongs to the base class, so it is built before these events and outlives them.
  command_fixture::TimedEvents events;
  attr::ThingPtr carol = world.Player("Carol", hall, {"CAROL"});
};

TEST_F(HitTest, RefusalsLeaveEveryoneUnhurt) {
  // Two Things share an alias so that "all thing" matches more than one.
  world.Item("a pebble", hall, {"PEBBLE", "THING"});
  world.Item("a stone", hall, {"STONE", "THING"});
  // Alice needs a Health of her own for the check at the end, which shows that slapping herself
  // costs nothing.
  Give(alice, {FrozenHealth(30)});
  struct refusal {
    std::string line;
    std::string alice;
    std::string others;  // what Bob and Carol read; empty for nothing
  };
  for (const refusal& r : {
           refusal{"hit", yellow("You go to hit... someone?"), ""},
           refusal{"hit zed", red("You see no 'ZED' to hit."), ""},
           refusal{"hit hat bob", red("You see no 'HAT BOB' to hit."), ""},
           refusal{"hit 2nd bob", red("There are not that many 'BOB' to hit."), ""},
           refusal{"hit all thing", red("You can only hit one person at a time."), ""},
           refusal{"hit pebble", red("Hitting the pebble is not going to accomplish much..."), ""},
           refusal{"hit alice", green("You give yourself a slap. Awake now?"),
                   yellow("Alice slaps themself.")},
           // ME is one more name of the actor's; ALL alone stays a word that names nothing.
           refusal{"hit me", green("You give yourself a slap. Awake now?"),
                   yellow("Alice slaps themself.")},
           refusal{"hit all", red("You see no 'ALL' to hit."), ""},
       }) {
    // The slap counts as a failure too, although it is the one case here that the others get to
    // see.
    EXPECT_FALSE(RunLine(alice, r.line).ok) << r.line;
    EXPECT_EQ(world.Output(alice), toActor(r.alice)) << r.line;
    for (const attr::ThingPtr& p : {bob, carol}) {
      // Bob and Carol read the same line, as neither of them is the one hit.
      EXPECT_EQ(world.Output(p), r.others.empty() ? "" : toOther(r.others)) << r.line;
    }
  }
  EXPECT_EQ(healthOf(alice), 30);
  EXPECT_EQ(healthOf(bob), 30);
}

TEST_F(HitTest, AVetoAnywhereHereOrACrowdStopsTheFight) {
  const attr::ThingPtr bees = attr::Thing::New(
      {attr::NewName("the bees"), attr::NewAlias({"BEES"}), attr::NewNarrative(),
       attr::NewVetoes({attr::NewVeto("COMBAT", "The bees take a close interest in you.")})});
  // The bees are neither the target nor the place, only scenery nearby, and their veto on COMBAT
  // is enough to stop the blow.
  world.Place(bees, hall);
  RunLine(alice, "hit bob");
  EXPECT_EQ(world.Output(alice), toActor(red("The bees take a close interest in you.")));
  // The place's own veto is asked first; HIT alone can be forbidden too.
  Give(hall, {attr::NewVetoes({attr::NewVeto("HIT", "Not in the hall!")})});
  RunLine(alice, "hit bob");
  EXPECT_EQ(world.Output(alice), toActor(red("Not in the hall!")));
  // Alice, Bob and Carol make three in the hall. Both vetoes still stand, so the reply about the
  // crowd shows that it is checked before them.
  config::Inventory.CrowdSize = 2;
  RunLine(alice, "hit bob");
  EXPECT_EQ(world.Output(alice), toActor(yellow("It's too crowded in here to start a fight.")));
  EXPECT_EQ(healthOf(bob), 30);
  for (const attr::ThingPtr& p : {bob, carol}) EXPECT_EQ(world.Output(p), "");
}

TEST_F(HitTest, EachHitTakesFivePoints) {
  // Chosen so that two hits fall short of killing: 11 - 5 = 6, then 6 - 5 = 1.
  SetHealth(bob, 11);
  for (const std::int64_t left : {6, 1}) {
    const Ran ran = RunLine(alice, "hit bob");
    EXPECT_TRUE(ran.ok);
    EXPECT_EQ(ran.rounds, 2);
    EXPECT_EQ(healthOf(bob), left);
    EXPECT_EQ(world.Output(alice), toActor(green("You hit Bob")));
    EXPECT_EQ(world.Output(bob), toOther(red("Alice hits you.")));
    EXPECT_EQ(world.Output(carol), toOther(yellow("You see Alice hit Bob.")));
  }
  EXPECT_EQ(WhereIs(bob), &World::InventoryOf(hall));
}

TEST_F(HitTest, AKillingBlowTakesTheLocksOfTheVictimsQuitFirst) {
  // Bob wears a unique hat whose home is in another zone, where Dave stands.
  const attr::ThingPtr far = world.Location("Far away");
  const attr::ThingPtr dave = world.Player("Dave", far, {"DAVE"});
  const attr::ThingPtr hat = world.Item("a woollen hat", far, {"HAT"});
  // A home in another zone and a reset that spawns no copies: when Bob quits, the hat itself has
  // to go back, which needs the lock of that home.
  Give(hat, {attr::NewWearable({"HEAD"}), attr::NewReset(10min, 0s, false, false)});
  {
    const attr::HeldLocks locks(World::InventoryOf(hall), World::InventoryOf(far));
    attr::FindLocate(*hat).SetOrigin(&World::InventoryOf(far));
    World::InventoryOf(far).Move(hat, World::InventoryOf(bob));
  }
  // Worn and not just carried, so that the quit has to take the hat off before junking it.
  RunLine(bob, "wear hat");
  // Enters Bob among the players, so that the check further down can show his removal.
  stats::Add(bob);
  // Exactly one hit's worth of points, so the next blow kills.
  SetHealth(bob, 5);
  world.ClearOutput();

  const Ran ran = RunLine(alice, "hit bob");
  EXPECT_TRUE(ran.ok);
  EXPECT_EQ(ran.rounds, 3);  // the hall; then the hall and the hat's home; then the blow
  const std::string fade = "Bob gives a strangled cry of 'Bye Bye', slowly fades away and is gone.";
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You hit Bob"), green("You killed Bob!"), yellow(fade)})));
  // Bob reads the blow, the tomb and his whole quit as one message. The hat is taken off and
  // junked before the save, which is why the saved file below has no hat in it.
  EXPECT_EQ(
      world.Output(bob),
      "\n" +
          lines({red("Alice hits you."), red("Alice killed you!\033[0m" + tomb()),
                 yellow("You stop wearing the woollen hat."), yellow("You junk the woollen hat."),
                 green("You have been saved."), green("You leave this world behind."),
                 "\033[0m\n[Press Enter for Main Menu]\n"}) +
          "\n\033[35m");
  EXPECT_EQ(world.Output(carol), toOther(lines({yellow("You see Alice hit Bob."),
                                                yellow("You see Alice kill Bob!"), yellow(fade)})));
  // News of the kill reaches Dave in the other location, but the hit and the fading away are told
  // only in the hall.
  EXPECT_EQ(world.Output(dave), toOther(yellow("You see Alice kill Bob!")));
  EXPECT_EQ(healthOf(bob), 0);

  // Out of the world, out of the game, for the front end to show the menu; the hat at home.
  EXPECT_EQ(WhereIs(bob), nullptr);
  EXPECT_FALSE(stats::Find(bob));
  EXPECT_EQ(WhereIs(hat), &World::InventoryOf(far));
  // The hat lies in its home's inventory but stays out of play, as its reset of ten minutes has
  // not run.
  EXPECT_TRUE(OutOfPlay(hat));
  EXPECT_THAT(ReadFile(File()), Not(HasSubstr("woollen hat")));
  // Guards the check above, which an empty file would pass as well.
  EXPECT_THAT(ReadFile(File()), HasSubstr("Bob"));

  // Whatever the victim types now runs nothing.
  World::Parse(bob, "look");
  EXPECT_EQ(world.Output(bob), "");
}

TEST_F(HitTest, AKilledCreatureLeavesItsLocationForGood) {
  const attr::ThingPtr goose = world.Item("a grey goose", hall, {"GOOSE"});
  // Five points, so one hit kills. The goose has no account, and its death shows no saving or
  // menu.
  Give(goose, {FrozenHealth(5), attr::NewBody({"HEAD"})});
  EXPECT_TRUE(RunLine(alice, "hit goose").ok);
  EXPECT_EQ(world.Output(alice),
            toActor(lines({green("You hit the grey goose"), green("You killed the grey goose!"),
                           yellow("a grey goose gives a strangled cry of 'Bye Bye', slowly fades "
                                  "away and is gone.")})));
  EXPECT_EQ(WhereIs(goose), nullptr);
  // Contents is empty although players stand in the hall: it lists items and leaves players out.
  EXPECT_THAT(World::InventoryOf(hall).Contents(), ::testing::IsEmpty());
}

TEST(TombTest, PictureUsesHardSpacesOnly) {
  std::string shown = tomb();
  // The picture marks its blanks with U+2420, so a single plain space anywhere in it fails the
  // test.
  EXPECT_EQ(shown.find(' '), std::string::npos);
  for (std::size_t at = shown.find("\u2420"); at != std::string::npos;
       at = shown.find("\u2420", at + 1)) {
    // Each mark is three bytes in UTF-8 and becomes one space, so searching on from at + 1
    // continues just after the replacement and skips nothing.
    shown.replace(at, std::string_view("\u2420").size(), " ");
  }
  EXPECT_EQ(shown,
            "\n      ______\n     /      \\\n    /        \\\n    | R.I.P. |\n    |        |\n"
            "    |        |\n    |        |\n  __|________|__\n");
}

}  // namespace
}  // namespace cmd::handlers
