// HOLD, WEAR, WIELD, REMOVE and EQUIPMENT through the engine: the exact bytes the actor and
// the onlookers receive, what the body uses afterwards, and whether the command counted as done.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/held_locks.h"
#include "attr/holdable.h"
#include "attr/kinds.h"
#include "attr/player.h"
#include "attr/vetoes.h"
#include "attr/wearable.h"
#include "attr/wieldable.h"
#include "cmd/command_fixture.h"
#include "playerfile/records.h"
#include "recordjar/recordjar.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using harness::World;

// Alice carries one item for each way of using things, plus a pebble without any such attribute.
// Bob is the onlooker, and together with the stump he covers the bodies that cannot hold anything.
class EquipmentTest : public ::testing::Test {
 protected:
  // Attributes are added here and not in the member initialisers. The axe asks for two hands where
  // sword and shield ask for one each, which is what sets up the conflicts below. The hood fits a
  // head but vetoes WEAR.
  void SetUp() override {
    Give(alice, {attr::NewPlayerBody()});
    // Bob stands by; a stump of a body: no hands at all.
    Give(stump, {attr::NewBody({"!HAND", "!HAND", "TORSO"})});
    Give(cloak, {attr::NewWearable({"BACK"})});
    Give(hood, {attr::NewWearable({"HEAD"}),
                attr::NewVetoes({attr::NewVeto("WEAR", "The hood is far too itchy.")})});
    Give(sword, {attr::NewWieldable({"HAND"})});
    Give(axe, {attr::NewWieldable({"HAND", "HAND"})});
    Give(shield, {attr::NewHoldable({"HAND"})});
  }

  // What `who`'s body is using `item` for.
  static std::string usage(const attr::ThingPtr& who, const attr::ThingPtr& item) {
    // An empty answer means that the item is not in use. The result is copied into a string of its
    // own for the comparisons.
    return std::string(attr::FindBody(*who).Usage(*item));
  }

  World world;
  attr::ThingPtr hall = world.Location("Hall");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
  attr::ThingPtr stump = world.Player("Stump", hall, {"STUMP"});
  attr::ThingPtr cloak = world.Item("a grey cloak", alice, {"CLOAK"});
  attr::ThingPtr hood = world.Item("a woollen hood", alice, {"HOOD"});
  attr::ThingPtr sword = world.Item("a short sword", alice, {"SWORD"});
  attr::ThingPtr axe = world.Item("a great axe", alice, {"AXE"});
  attr::ThingPtr shield = world.Item("a round shield", alice, {"SHIELD"});
  attr::ThingPtr pebble = world.Item("a pebble", alice, {"PEBBLE"});
};

// The returned ok tells whether the command ran to its end, not whether anything was equipped. A
// missing item, a veto or a full hand is reported and the next item is tried, with ok still true;
// an item of the wrong kind stops the command with ok false, yet the cloak put on before it stays
// on.
TEST_F(EquipmentTest, EachItemIsReportedAndACannotEndsTheCommand) {
  struct equipCase {
    std::string line;
    std::string actor;
    std::string observers;  // what Bob reads; empty for nothing
    bool ok;
  };
  // The cases run in order on the same Alice, so each depends on those before it. The shield takes
  // one hand, which leaves too few for the axe; the sword takes the other, so the pebble finds
  // none. Moving or removing a line changes what later ones should print. "wield the" counts as
  // naming nothing, because the stop word is dropped.
  const std::vector<equipCase> cases{
      {"hold", yellow("You go to hold... something?"), "", false},
      {"wear", yellow("You go to wear... something?"), "", false},
      {"wield the", yellow("You go to wield... something?"), "", false},
      {"remove", yellow("You go to remove... something?"), "", false},
      // The sword is no clothing: it ends the command, so the pebble after it is never tried.
      {"wear cloak sword pebble",
       lines({green("You wear the grey cloak."), red("The short sword cannot be worn.")}),
       yellow("Alice starts wearing a grey cloak."), false},
      {"wear hood hat 9th cloak",
       lines({red("The hood is far too itchy."), red("You have no 'HAT' to wear."),
              red("You don't have that many 'CLOAK' to wear.")}),
       "", true},
      {"hold shield", green("You hold the round shield."),
       yellow("Alice starts holding a round shield."), true},
      {"wield axe", red("You cannot wield the great axe while also using a round shield."), "",
       true},
      {"wield sword", green("You wield the short sword."),
       yellow("Alice starts wielding a short sword."), true},
      {"wield sword", red("You are already wielding the short sword."), "", true},
      {"hold pebble", red("You cannot hold the pebble while also using a round shield."), "", true},
      {"remove pebble shield",
       lines({red("You are not currently using the pebble."),
              green("You stop holding the round shield.")}),
       yellow("Alice stops holding a round shield."), true},
      {"remove cape", red("You have no 'CAPE' to remove."), "", true},
  };
  for (const equipCase& c : cases) {
    EXPECT_EQ(RunLine(alice, c.line).ok, c.ok) << c.line;
    EXPECT_EQ(world.Output(alice), toActor(c.actor)) << c.line;
    // When nothing is equipped or removed, Bob must receive no bytes at all, so an empty entry is
    // compared as it is; toOther would add a line feed and a prompt.
    EXPECT_EQ(world.Output(bob), c.observers.empty() ? "" : toOther(c.observers)) << c.line;
  }
  EXPECT_EQ(usage(alice, cloak), "wearing");
  EXPECT_EQ(usage(alice, sword), "wielding");
  EXPECT_EQ(usage(alice, hood), "");
  EXPECT_EQ(usage(alice, shield), "");
  EXPECT_EQ(usage(alice, pebble), "");
}

// A body without hands and no body at all give the same refusal, and the command still counts as
// done. The stone and the twig have no attribute for being held, so the refusal comes from the
// body.
TEST_F(EquipmentTest, NoBodyNoHandsOrNothingCarried) {
  const attr::ThingPtr stone = world.Item("a flat stone", stump, {"STONE"});
  EXPECT_TRUE(RunLine(stump, "hold stone").ok);
  EXPECT_EQ(world.Output(stump), toActor(red("You can't physically hold the flat stone.")));

  // Bob has no body at all, and then nothing to hold.
  world.Item("a twig", bob, {"TWIG"});
  EXPECT_TRUE(RunLine(bob, "hold twig").ok);
  EXPECT_EQ(world.Output(bob), toActor(red("You can't physically hold the twig.")));
  const attr::ThingPtr carol = world.Player("Carol", hall);
  // Carol carries nothing, and that is answered before the word is looked up: otherwise she would
  // read that she has no 'TWIG'. All four verbs share the wording, and ok is false here.
  for (const std::string verb : {"hold", "wear", "wield", "remove"}) {
    EXPECT_FALSE(RunLine(carol, verb + " twig").ok);
    EXPECT_EQ(world.Output(carol), toActor(red("You don't have anything to " + verb + ".")));
  }
}

// The list follows the slots of a player's body, not the order in which things were put on: the
// boots go on first and come last. Slots of one item are merged and counted, so FINGER, THUMB,
// FINGER becomes "finger x2 and thumb".
TEST_F(EquipmentTest, EquipmentListsSlotsUseAndItemInTheOrderOfAPlayersBody) {
  for (const attr::ThingPtr& who : {alice, bob}) {  // nothing in use, and no body at all
    EXPECT_FALSE(RunLine(who, "equipment").ok);
    EXPECT_EQ(world.Output(who), toActor(yellow("You are not using anything.")));
  }
  world.ClearOutput();

  const attr::ThingPtr gauntlet = world.Item("an iron gauntlet", alice, {"GAUNTLET"});
  const attr::ThingPtr boots = world.Item("a pair of boots", alice, {"BOOTS"});
  Give(gauntlet, {attr::NewWearable({"FINGER", "THUMB", "FINGER"})});
  Give(boots, {attr::NewWearable({"FOOT", "FOOT"})});
  // The shield takes the first hand; the sword, wielded, still comes first.
  for (const std::string_view line :
       {"wear boots", "hold shield", "wield sword", "wear cloak gauntlet"}) {
    ASSERT_TRUE(RunLine(alice, line).ok) << line;
  }
  // Bob has been reading about each item as it was put on. Dropping that text leaves only the line
  // about Alice checking her gear for the comparison below.
  world.ClearOutput();
  const std::string listed = toActor(lines({
      "You are using:",
      "  hand - wielding a short sword",
      "  hand - holding a round shield",
      "  finger x2 and thumb - wearing an iron gauntlet",
      "  back - wearing a grey cloak",
      "  foot x2 - wearing a pair of boots",
  }));
  EXPECT_TRUE(RunLine(alice, "eq").ok);
  EXPECT_EQ(world.Output(alice), listed);
  EXPECT_EQ(world.Output(bob), toOther(yellow("You see Alice check over their gear.")));

  // Saved and read back, the body has its slots in the file's order, and the items take
  // their slots again in an order of their own: the list is the same.
  std::ostringstream file;
  {
    // The hall is held while Alice, who stands in it, is turned into records. The inner block
    // releases it before the later steps place a player there and run a command.
    const attr::HeldLocks lock(World::InventoryOf(hall));
    recordjar::Write(playerfile::RecordsOf(*alice), file, "description");
  }
  attr::RegisterKinds();
  const attr::ThingPtr again =
      playerfile::AssemblePlayer(recordjar::Read(std::string_view(file.str()), "description"), 1);
  ASSERT_NE(again, nullptr);
  // The cast to a reference throws if the player read back has no real attr::Body, so the test
  // cannot go on with a substitute.
  const auto& body = dynamic_cast<const attr::Body&>(attr::FindBody(*again));
  ASSERT_FALSE(body.Slots().empty());
  // This checks the premise: the body read back begins with ANKLE, so its slots are in another
  // order than the list, which begins with hand. Without that difference an equal list would prove
  // little.
  EXPECT_EQ(body.Slots().front().ref, "ANKLE");
  // The player read back was not made by world.Player, so its output goes to a writer of its own
  // and is taken from there. It has to match Alice's list byte for byte, prompt included.
  const auto writer = std::make_shared<harness::CaptureWriter>();
  again->Add(attr::NewPlayer(writer));
  world.Place(again, hall);
  World::Parse(again, "EQ");
  EXPECT_EQ(writer->Take(), listed);
}

// HEAD is a slot that players have too, so it comes first; TAIL and WING follow in alphabetical
// order. The body names WING first and the saddle is also put on first, so neither of those orders
// could produce the expected list by chance.
TEST_F(EquipmentTest, EquipmentListsSlotsAPlayerLacksAfterTheirsByName) {
  const attr::ThingPtr wyrm = world.Player("Wyrm", hall);
  Give(wyrm, {attr::NewBody({"WING", "TAIL", "HEAD", "WING"})});
  const attr::ThingPtr saddle = world.Item("a saddle", wyrm, {"SADDLE"});
  const attr::ThingPtr ring = world.Item("a tail ring", wyrm, {"RING"});
  const attr::ThingPtr crown = world.Item("a crown", wyrm, {"CROWN"});
  Give(saddle, {attr::NewWearable({"WING", "WING"})});
  Give(ring, {attr::NewWearable({"TAIL"})});
  Give(crown, {attr::NewWearable({"HEAD"})});
  ASSERT_TRUE(RunLine(wyrm, "wear saddle ring crown").ok);
  // Removes the three "You wear" lines, so that the comparison sees the list alone.
  world.ClearOutput();
  EXPECT_TRUE(RunLine(wyrm, "equipment").ok);
  EXPECT_EQ(world.Output(wyrm), toActor(lines({
                                    "You are using:",
                                    "  head - wearing a crown",
                                    "  tail - wearing a tail ring",
                                    "  wing x2 - wearing a saddle",
                                })));
}

}  // namespace
}  // namespace cmd::handlers
