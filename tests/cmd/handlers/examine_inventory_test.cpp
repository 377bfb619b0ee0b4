// EXAMINE and INVENTORY through the engine: what the actor, the one examined and the
// onlookers receive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/holdable.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "attr/wearable.h"
#include "attr/wieldable.h"
#include "harness/world.h"

namespace cmd::handlers {
namespace {

using harness::prompt;
using harness::World;

// What the one who typed the command receives: the text, a newline and the prompt, with no newline
// in front.
std::string toActor(std::string_view text) {
  return std::string(text) + "\n" + std::string(prompt);
}
std::string toOther(std::string_view text) {
  // Somebody else's command interrupts an onlooker, so the same bytes gain a leading newline: "x"
  // becomes "\nx\n" and the prompt.
  return "\n" + toActor(text);
}

// Alice acts and Carol watches from the same location. Each test gets a fresh fixture, so Things
// and output from one test never reach the next.
class ExamineTest : public ::testing::Test {
 protected:
  // Declared first because the initialisers below call it, and members are initialised in the
  // order of declaration.
  World world;
  attr::ThingPtr hall = world.Location("Hall");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr carol = world.Player("Carol", hall, {"CAROL"});

  // A creature with a body, wearing, wielding and holding what it carries.
  attr::ThingPtr guard() {
    attr::ThingPtr g = world.Container("the guard", hall, {"GUARD"});
    // One slot for each thing used: the TORSO for the mail, one HAND for the sword and the other
    // for the torch.
    g->Add(attr::NewBody({"HAND", "HAND", "TORSO"}));
    attr::ThingPtr mail = world.Item("a mail shirt", g);
    mail->Add(attr::NewWearable({"TORSO"}));
    attr::ThingPtr sword = world.Item("a sword", g);
    sword->Add(attr::NewWieldable({"HAND"}));
    attr::ThingPtr torch = world.Item("a torch", g);
    torch->Add(attr::NewHoldable({"HAND"}));
    has::Body& body = attr::FindBody(*g);
    // EXPECT rather than ASSERT, because an ASSERT macro returns nothing and cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(body.Wear(attr::FindWearable(*mail)));
    EXPECT_TRUE(body.Wield(attr::FindWieldable(*sword)));
    EXPECT_TRUE(body.Hold(*attr::FindHoldable(*torch)));
    return g;
  }
};

TEST_F(ExamineTest, Refusals) {
  // Two balls are needed: "all ball" has to match more than one, and "3rd ball" has to ask for one
  // more than there are.
  world.Item("a red ball", hall, {"BALL", "+RED"});
  world.Item("a blue ball", hall, {"BALL", "+BLUE"});
  const attr::ThingPtr bell = world.Item("a bell", hall, {"BELL"});
  bell->Add(attr::NewVetoes({attr::NewVeto("EXAM", "The bell is too high up to see well.")}));
  struct refusal {
    std::string_view line;
    std::string bytes;
  };
  for (const refusal& r : {
           refusal{"examine", "\033[33mYou examine this and that, find nothing special."},
           refusal{"examine xyzzy", "\033[31mYou see no 'XYZZY' to examine."},
           refusal{"exam all ball", "\033[31mYou can only examine one thing at a time."},
           refusal{"exam 3rd ball", "\033[31mThere are not that many 'BALL' to examine."},
           refusal{"examine bell", "\033[31mThe bell is too high up to see well."},
       }) {
    World::Parse(alice, r.line);
    EXPECT_EQ(world.Output(alice), toActor(r.bytes)) << r.line;
    // A refusal is private: Carol stands in the same hall and reads nothing.
    EXPECT_EQ(world.Output(carol), "") << r.line;
  }
}

TEST_F(ExamineTest, CarriedAndLyingThingsAreStudiedAloud) {
  const attr::ThingPtr ball = world.Item("a red ball", alice, {"BALL"});
  ball->Add(attr::NewDescription("Bright and bouncy."));
  World::Parse(alice, "examine ball");
  // The actor reads "the red ball" where Carol reads "a red ball". The description follows on a
  // line of its own, after the colour is reset.
  EXPECT_EQ(world.Output(alice),
            toActor("\033[32mYou examine the red ball.\033[0m\nBright and bouncy."));
  EXPECT_EQ(world.Output(carol), toOther("\033[33mAlice studies a red ball they are carrying."));

  const attr::ThingPtr box = world.Container("a box", hall, {"BOX"});
  world.Item("a pebble", box);
  World::Parse(alice, "exam box");
  const std::string seen = world.Output(alice);
  // Only the opening line and the pebble's presence are checked, so the wording of the list of
  // contents may change without breaking this test.
  EXPECT_THAT(seen, ::testing::StartsWith("\033[32mYou examine the box.\033[0m\n"));
  EXPECT_THAT(seen, ::testing::HasSubstr("pebble"));
  EXPECT_EQ(world.Output(carol), toOther("\033[33mAlice studies a box."));
}

TEST_F(ExamineTest, ACreaturesEquipmentAndAPlayerAsParticipant) {
  guard();
  World::Parse(alice, "examine guard");
  // The guard has no description, so the equipment comes straight after the first line. Worn
  // things come first, then what is held, then what is wielded, although guard() wields before it
  // holds.
  EXPECT_EQ(
      world.Output(alice),
      toActor("\033[32mYou examine the guard.\033[0m\n"
              "They are wearing a mail shirt. They are holding a torch and wielding a sword."));
  EXPECT_EQ(world.Output(carol), toOther("\033[33mAlice studies the guard."));

  const attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
  bob->Add(attr::NewPlayerBody());
  World::Parse(alice, "examine bob");
  // The one studied is addressed as "you" and does not get the onlookers' line as well, since the
  // comparison is exact.
  EXPECT_EQ(world.Output(bob), toOther("\033[33mAlice studies you."));
  EXPECT_EQ(world.Output(carol), toOther("\033[33mAlice studies Bob."));
}

// ME and SELF are the actor, who sees its own description and gear and is told nothing as the
// one studied; a Thing that answers to the word itself keeps it.
TEST_F(ExamineTest, MeIsTheActorStudyingItself) {
  alice->Add(attr::NewDescription("A tall woman in grey."));
  alice->Add(attr::NewPlayerBody());
  const attr::ThingPtr cloak = world.Item("a grey cloak", alice, {"CLOAK"});
  cloak->Add(attr::NewWearable({"BACK"}));
  // ASSERT, because the text expected below names the cloak as worn and would mean nothing if this
  // failed.
  ASSERT_TRUE(attr::FindBody(*alice).Wear(attr::FindWearable(*cloak)));
  const std::string self = toActor(
      "\033[32mYou examine Alice.\033[0m\nA tall woman in grey. They are wearing a grey "
      "cloak.");
  for (const std::string_view line : {"examine me", "exam self", "examine alice"}) {
    World::Parse(alice, line);
    EXPECT_EQ(world.Output(alice), self) << line;
    EXPECT_EQ(world.Output(carol), toOther("\033[33mAlice studies Alice.")) << line;
  }
  // From here on SELF is an alias of something in the hall, and the same words that found Alice in
  // the loop find the portrait.
  world.Item("a self portrait", hall, {"PORTRAIT", "SELF"});
  World::Parse(alice, "examine self");
  // The portrait has no description, so the newline after the first line is followed at once by
  // the one toActor adds.
  EXPECT_EQ(world.Output(alice), toActor("\033[32mYou examine the self portrait.\033[0m\n"));
}

TEST_F(ExamineTest, InventoryListsWhatIsCarriedAndUsed) {
  World::Parse(alice, "inventory");
  EXPECT_EQ(world.Output(alice), toActor("\033[33mYou are not carrying anything."));

  // The body comes only now: the empty inventory above was listed for an actor without one.
  alice->Add(attr::NewBody({"HAND"}));
  const attr::ThingPtr sword = world.Item("a sword", alice);
  sword->Add(attr::NewWieldable({"HAND"}));
  world.Item("a loaf", alice);
  ASSERT_TRUE(attr::FindBody(*alice).Wield(attr::FindWieldable(*sword)));
  World::Parse(alice, "inv");
  // The sword's line ends with its use in green, while the loaf, merely carried, has a bare line.
  EXPECT_EQ(world.Output(alice), toActor("\033[0mYou currently have:\n"
                                         "  a sword  - \033[32mwielding\033[0m\n"
                                         "  a loaf"));
  // Carol's output is read once, after both commands, so this also shows that the empty inventory
  // told her nothing.
  EXPECT_EQ(world.Output(carol), toOther("\033[33mYou see Alice check over their gear."));
}

}  // namespace
}  // namespace cmd::handlers
