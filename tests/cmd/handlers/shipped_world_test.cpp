// What the shipped world shows of the commands: a creature whose presence forbids fighting, an
// item that cannot be junked, a box that waits for the register inside it, a locker with a book
// to take out and read, and a door that players open and close from both sides.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "attr/alias.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/player.h"
#include "cmd/command_fixture.h"
#include "cmd/handlers/handlers.h"
#include "config/config.h"
#include "config/testing.h"
#include "config/random.h"
#include "support/log_capture.h"
#include "zones/world.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using namespace std::chrono_literals;

class ShippedWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::ResetDefaults();
    config::SeedRandom(7);
    attr::RegisterKinds();
    cmd::handlers::Register();
    world = zones::LoadFrom(BRENMOR_SHIPPED_DATA);
    player = attr::Thing::New({attr::NewName("Wren"), attr::NewAlias({"WREN", "PLAYER"}),
                               attr::NewPlayer(writer), attr::NewInventory()});
  }
  void TearDown() override {
    events.Stop();
    player->Free();
    world.reset();
    config::ResetDefaults();
  }

  // Puts the player into `zone`'s location `ref`, wherever it was.
  void GoTo(std::string_view zone, std::string_view ref) {
    has::Inventory& to = attr::FindInventory(*world->Location(zone, ref));
    if (has::Inventory* from = WhereIs(player); from != nullptr) {
      const attr::HeldLocks locks(*from, to);
      from->Move(player, to);
      return;
    }
    const attr::HeldLocks lock(to);
    to.Add(player);
    to.Enable(player);
  }
  // What the player reads for `line`, without the prompt.
  std::string Do(std::string_view line) {
    writer->Take();
    cmd::Parse(player, line);
    std::string seen = writer->Take();
    if (seen.ends_with(harness::prompt)) seen.resize(seen.size() - harness::prompt.size());
    return seen;
  }

  const testing_support::LogCapture log;
  TimedEvents events;
  std::unique_ptr<zones::World> world;
  const std::shared_ptr<harness::CaptureWriter> writer = std::make_shared<harness::CaptureWriter>();
  attr::ThingPtr player;
};

TEST_F(ShippedWorldTest, NobodyFightsInTheHermitsHutWhileSheIsThere) {
  GoTo("ASHGROVE", "HERMIT_HUT");
  const std::string refusal =
      red("Ysolde lifts one finger without looking up from her book, and your fist forgets what it "
          "was for. Nobody fights under her roof.\n");
  EXPECT_EQ(Do("hit wren"), refusal);
  EXPECT_EQ(Do("hit ysolde"), refusal);
}

TEST_F(ShippedWorldTest, TheLittleFishCanBeCarriedButNotJunked) {
  GoTo("HOLLIN", "CHAPEL");
  EXPECT_EQ(Do("get fish"), green("You get the little wooden fish.\n"));
  EXPECT_EQ(Do("junk fish"), red("You lift the little fish to throw it away and find that you "
                                 "cannot. Somebody carved it for the river, and the river has "
                                 "not finished with it.\n"));
  EXPECT_EQ(Do("drop fish"), green("You drop the little wooden fish.\n"));
}

TEST_F(ShippedWorldTest, TheTinBoxWaitsForItsRegister) {
  GoTo("HARROW", "SUMMIT");
  const attr::ThingPtr summit = world->Location("HARROW", "SUMMIT");
  const attr::ThingPtr cairn = attr::FindInventory(*summit).Search("CAIRN");
  ASSERT_NE(cairn, nullptr);
  // The cairn junks it, as a clean-up would: the box in the cairn is out of a player's reach.
  cmd::Script(cairn, "JUNK BOX");
  const attr::ThingPtr box = attr::FindInventory(*cairn).SearchDisabled("BOX");
  ASSERT_NE(box, nullptr);
  const attr::ThingPtr book = attr::FindInventory(*box).SearchDisabled("REGISTER");
  ASSERT_NE(book, nullptr);
  int boxBack = 0;
  int bookBack = 0;
  for (int minute = 1; minute <= 30 && boxBack == 0; ++minute) {
    events.Pass(1min);
    if (bookBack == 0 && !OutOfPlay(book)) bookBack = minute;
    if (!OutOfPlay(box)) boxBack = minute;
  }
  EXPECT_GT(bookBack, 0);
  EXPECT_GE(boxBack, bookBack);
  EXPECT_NE(writer->Take().find("Somebody seems to have tucked a battered tin box back"),
            std::string::npos);
}

TEST_F(ShippedWorldTest, TheLockerHoldsABookToTakeReadAndPutBack) {
  GoTo("SALTREED", "LANDING");
  EXPECT_NE(Do("take book locker").find("tide book"), std::string::npos);
  EXPECT_NE(Do("read book").find("HIGH WATER AT THE LANDING."), std::string::npos);
  EXPECT_NE(Do("put book locker").find("tide book"), std::string::npos);
  const attr::ThingPtr locker =
      attr::FindInventory(*world->Location("SALTREED", "LANDING")).Search("LOCKER");
  ASSERT_NE(locker, nullptr);
  EXPECT_NE(attr::FindInventory(*locker).Search("BOOK"), nullptr);
  EXPECT_NE(Do("get locker").find("bolted to the planks"), std::string::npos);
}

TEST_F(ShippedWorldTest, TheReedDoorOpensAndClosesFromBothSides) {
  GoTo("SALTREED", "EEL_HOUSE");
  EXPECT_NE(Do("close door").find("You close"), std::string::npos);
  EXPECT_NE(Do("w").find("door"), std::string::npos);  // it blocks the way out
  EXPECT_EQ(WhereIs(player), &attr::FindInventory(*world->Location("SALTREED", "EEL_HOUSE")));
  EXPECT_NE(Do("open door").find("You open"), std::string::npos);
  Do("w");
  ASSERT_EQ(WhereIs(player), &attr::FindInventory(*world->Location("SALTREED", "LANDING")));
  // The landing's side is the same door.
  EXPECT_NE(Do("close door").find("You close"), std::string::npos);
  EXPECT_NE(Do("e").find("door"), std::string::npos);
  EXPECT_NE(Do("open door").find("You open"), std::string::npos);
}

}  // namespace
}  // namespace cmd::handlers
