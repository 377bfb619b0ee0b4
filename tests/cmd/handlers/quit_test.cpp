// QUIT: unique items go home first, resets of what the player keeps stop counting, the
// player is saved, the others see it go, and it leaves the world.

#include "cmd/handlers/quit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "attr/body.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/reset.h"
#include "attr/wearable.h"
#include "cmd/handlers/player_fixture.h"
#include "support/timed_fakes.h"

namespace cmd::handlers {
namespace {

using namespace fixture;
using namespace std::chrono_literals;
using attr::timed_fakes::FakeQueue;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The exact bytes alice receives when bob quits: a newline, the message in yellow, then her prompt
// drawn again with its closing '>'. Bob's own output in the test below ends without that
// character, since he no longer has a prompt.
constexpr std::string_view fade =
    "\n\033[33mBob gives a strangled cry of 'Bye Bye', slowly fades away and is gone.\n\033[35m>";

// Adds to the player fixture a second location that unique items can call home, and a fake queue
// for their delayed returns.
class QuitTest : public PlayerFileTest {
 protected:
  // A unique item at home in the armoury, then carried off into `holder`.
  attr::ThingPtr unique(std::string name, const attr::ThingPtr& holder,
                        std::vector<attr::AttributePtr> others = {}) {
    // The reset arguments are the delay, the jitter, the spawn flag and the wait flag. With spawn
    // off the item is a single one that must go home, where the templates in the second test are
    // the player's to keep.
    others.insert(others.begin(),
                  {attr::NewName(std::move(name)), attr::NewReset(1h, 0s, false, false)});
    attr::ThingPtr t = attr::Thing::New(std::move(others));
    world.Place(t, armoury);
    // The origin is recorded while the item still lies in the armoury, so this has to come before
    // the move. Taken afterwards, it would not name the armoury as home.
    t->SetOrigins();
    has::Inventory& from = World::InventoryOf(armoury);
    has::Inventory& to = World::InventoryOf(holder);
    // Both ends stay locked until the function returns. The ring's target is a bag that bob
    // carries, so the lock is taken on the outermost inventory around it and not on the bag
    // itself.
    const attr::HeldLocks locks(from, to.Outermost());
    from.Move(t, to);
    return t;
  }

  // Keeps delayed calls for inspection through Live() and lets Advance() move time on, so no test
  // waits for a real hour.
  FakeQueue queue;
  attr::ThingPtr armoury = world.Location("The armoury");
};

TEST_F(QuitTest, UniqueItemsGoHomeBeforeThePlayerIsSavedAndLeaves) {
  const attr::ThingPtr helmet = unique("a helmet", bob, {attr::NewWearable({"HEAD"})});
  // The ring goes inside this ordinary bag to show that the search for unique items reaches into
  // containers, while the bag itself stays with bob.
  const attr::ThingPtr bag = world.Container("a bag", bob);
  world.Item("a lamp", bob);
  const attr::ThingPtr ring = unique("a ring", bag);
  // Without this precondition the line about no longer wearing the helmet could not appear, so the
  // test stops here if it fails.
  ASSERT_TRUE(attr::FindBody(*bob).Wear(attr::FindWearable(*helmet)));

  World::Parse(bob, "quit");
  EXPECT_EQ(world.Output(bob),
            "\033[33mYou stop wearing the helmet.\n\033[33mYou junk the helmet.\n\033[33mYou junk "
            "the ring.\n\033[32mYou have been saved.\n\033[32mYou leave this world behind.\n"
            "\033[35m");
  EXPECT_EQ(world.Output(alice), fade);
  EXPECT_EQ(attr::FindLocate(*bob).Where(), nullptr);
  EXPECT_THAT(World::InventoryOf(hall).Players(), ElementsAre(alice));
  EXPECT_EQ(attr::FindPlayer(*bob).CurrentPromptStyle(), has::promptNone);

  // Home, out of play, each with its return pending.
  has::Inventory& home = World::InventoryOf(armoury);
  // Disabled() lists what is kept out of play: the items are back in the armoury but not yet
  // available there.
  EXPECT_THAT(home.Disabled(), ElementsAre(helmet, ring));
  EXPECT_FALSE(attr::FindBody(*bob).Using(*helmet));
  std::vector<std::string> pending;
  // Each pending call is made by the armoury, not by bob, so it does not depend on a player who
  // has left.
  for (const auto& call : queue.Live()) {
    EXPECT_EQ(call.actor, armoury);
    EXPECT_EQ(call.delay, 1h);
    pending.push_back(call.input);
  }
  EXPECT_THAT(pending, ElementsAre("$RESET " + helmet->UID(), "$RESET " + ring->UID()));

  // The ring must be missing although the bag that held it is saved.
  const std::string file = ReadFile(File());
  EXPECT_THAT(file, HasSubstr("a lamp"));
  EXPECT_THAT(file, HasSubstr("a bag"));
  EXPECT_THAT(file, Not(HasSubstr("helmet")));
  EXPECT_THAT(file, Not(HasSubstr("ring")));
}

TEST_F(QuitTest, ResetsOfWhatIsKeptOutOfPlayAreSuspendedWithTheTimeLeft) {
  // Spawning templates are the player's to keep; their own returns are pending.
  const auto keep = [this](std::string name, const attr::ThingPtr& holder) {
    attr::ThingPtr t =
        attr::Thing::New({attr::NewName(std::move(name)), attr::NewReset(10min, 0s, true, false)});
    // The false argument puts the template out of play, as it would be while its own return is
    // pending.
    Carry(holder, t, false);
    attr::FindLocate(*t).SetOrigin(&World::InventoryOf(holder));
    attr::FindReset(*t).Schedule();
    return t;
  };
  const attr::ThingPtr bag = world.Container("a bag", bob);
  keep("a scroll", bob);
  keep("a map", bag);
  ASSERT_EQ(queue.Live().size(), 2u);
  // Four of the ten minutes pass here, so the saved records must say DUE_IN→6M while AFTER keeps
  // the full 10M.
  queue.Advance(4min);

  World::Parse(bob, "quit");
  EXPECT_EQ(world.Output(bob),
            "\033[32mYou have been saved.\n\033[32mYou leave this world behind.\n\033[35m");
  // Both returns were live before the quit. None may fire for things that have left the world with
  // their owner.
  EXPECT_THAT(queue.Live(), IsEmpty());
  std::vector<std::string> resets;
  for (const recordjar::Record& r : Saved()) {
    if (r.contains("RESET"))
      resets.push_back(std::string(r.Value("NAME")) + ": " + std::string(r.Value("RESET")));
  }
  EXPECT_THAT(resets, testing::UnorderedElementsAre(
                          "a scroll: AFTER→10M DUE_IN→6M JITTER→0S SPAWN→TRUE WAIT→FALSE",
                          "a map: AFTER→10M DUE_IN→6M JITTER→0S SPAWN→TRUE WAIT→FALSE"));
}

}  // namespace
}  // namespace cmd::handlers
