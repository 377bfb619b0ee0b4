// Fifteen players fighting over the same few items in three linked locations: getting,
// dropping, holding, junking them, hitting each other to death and coming back, while the
// items' resets and clean-ups fire on a queue over a fake clock. Afterwards every Thing is in
// exactly one inventory, its Locate agrees, nothing freed is anywhere, and the count of live
// Things is what the world holds. Meant for ThreadSanitizer too.
//
// Every thread runs a fixed, seeded sequence of a fixed length; only the interleaving varies.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/cleanup.h"
#include "attr/exits.h"
#include "attr/internal/uid.h"
#include "attr/kinds.h"
#include "attr/reset.h"
#include "command_fixture.h"
#include "config/config.h"
#include "config/testing.h"
#include "config/random.h"
#include "support/log_capture.h"

namespace cmd {
namespace {

using namespace command_fixture;
using namespace std::chrono_literals;
using harness::World;

constexpr int playerCount = 15;
constexpr int commandsPerPlayer = 5'000;
constexpr int clockSteps = 200;
constexpr auto clockStep = 20s;

constexpr std::string_view commandLines[] = {
    "GET ITEM",   "GET ALL ITEM",  "GET BALL",  "GET LOAF",    "GET BAG",   "DROP ITEM",
    "DROP ITEM",  "DROP ALL ITEM", "HOLD ITEM", "REMOVE ITEM", "JUNK ITEM", "JUNK BALL",
    "HIT PLAYER", "HIT PLAYER",    "INVENTORY", "E",           "W",         "N",
    "S",          "LOOK"};

class ContentionTest : public ::testing::Test {
 protected:
  ContentionTest() {
    config::ResetDefaults();
    config::SeedRandom(20261225);
    attr::RegisterKinds();
    world.Link(market, attr::East, lane);
    world.Link(lane, attr::East, yard);
    world.Link(yard, attr::North, market);
    for (const attr::ThingPtr& at : {market, lane, yard}) stock(at);
    for (int i = 0; i < playerCount; ++i) {
      const std::string name = "Player" + std::to_string(i);
      players.push_back(world.Player(name,
                                     i % 3 == 0   ? market
                                     : i % 3 == 1 ? lane
                                                  : yard,
                                     {name, "PLAYER"}));
      Give(players.back(), {attr::NewPlayerBody(), FrozenHealth(30)});
    }
  }
  ~ContentionTest() override { config::ResetDefaults(); }

  // Three unique balls, a spawning loaf and a bag that waits for the coin inside it.
  void stock(const attr::ThingPtr& at) {
    std::vector<attr::ThingPtr> placed;
    for (int i = 0; i < 3; ++i) {
      placed.push_back(world.Item("a red ball", at, {"BALL", "ITEM"}));
      Give(placed.back(), {attr::NewReset(2min, 1min, false, false), attr::NewCleanup(1min, 1min)});
    }
    placed.push_back(world.Item("a crusty loaf", at, {"LOAF", "ITEM"}));
    Give(placed.back(), {attr::NewReset(1min, 0s, true, false), attr::NewCleanup(1min, 0s)});
    const attr::ThingPtr bag = world.Container("a bag", at, {"BAG", "ITEM"});
    Give(bag, {attr::NewReset(1min, 1min, false, true), attr::NewCleanup(2min, 0s)});
    const attr::ThingPtr coin = world.Item("a coin", bag, {"COIN", "ITEM"});
    Give(coin, {attr::NewReset(3min, 0s, false, false)});
    placed.push_back(bag);
    const attr::HeldLocks lock(World::InventoryOf(at));
    for (const attr::ThingPtr& t : placed) t->SetOrigins();
  }

  // Puts a killed player back into play, healed, as entering the game does.
  void enter(const attr::ThingPtr& player) {
    has::Inventory& at = World::InventoryOf(market);
    const attr::HeldLocks lock(at, World::InventoryOf(player));
    has::Health& health = attr::FindHealth(*player);
    health.Adjust(health.State().maximum);
    at.Add(player);
    at.Enable(player);
  }

  // Everything in `i` and inside what it holds, at any depth, each as often as it is found.
  void census(has::Inventory& i, std::size_t depth, std::map<const attr::Thing*, int>& seen,
              std::vector<std::string>& faults) {
    ASSERT_LE(depth, attr::maxNesting);
    for (const auto& list : {i.Everything(), i.Disabled()}) {
      for (const attr::ThingPtr& t : list) {
        ++seen[t.get()];
        if (t->Freed()) faults.push_back("freed, yet in the world: " + t->UID());
        if (WhereIs(t) != &i) faults.push_back(t->UID() + " locates elsewhere");
        if (has::Inventory& inner = attr::FindInventory(*t); inner.Found()) {
          census(inner, depth + 1, seen, faults);
        }
      }
    }
  }

  const testing_support::LogCapture log;
  // Live Things before the world: what the world holds is counted against it.
  const std::uint64_t before = attr::internal::ThingCount();
  World world;
  TimedEvents events{3};  // after the world: stopped before the world goes
  attr::ThingPtr market = world.Location("Market");
  attr::ThingPtr lane = world.Location("Lane");
  attr::ThingPtr yard = world.Location("Yard");
  std::vector<attr::ThingPtr> players;
};

TEST_F(ContentionTest, PlayersFightingOverItemsWhileTheyResetKeepEveryThingInOnePlace) {
  constexpr long total = long{playerCount} * commandsPerPlayer;
  Progress progress(total / clockSteps);
  std::vector<std::thread> threads;
  for (int i = 0; i < playerCount; ++i) {
    threads.emplace_back([&, i] {
      std::mt19937_64 rng(3000 + i);
      const attr::ThingPtr& me = players[i];
      for (int c = 0; c < commandsPerPlayer; ++c) {
        if (attr::FindLocate(*me).WhereRef() == nullptr) enter(me);
        World::Parse(me, commandLines[rng() % std::size(commandLines)]);
        progress.Done();
      }
    });
  }
  threads.emplace_back([&] {
    for (long step = 1; step <= clockSteps; ++step) {
      progress.WaitFor(step * (total / clockSteps));
      events.Pass(clockStep);
    }
  });
  for (std::thread& t : threads) t.join();
  events.Stop();
  for (const attr::ThingPtr& p : players) {
    if (WhereIs(p) == nullptr) enter(p);
  }

  std::map<const attr::Thing*, int> seen;
  std::vector<std::string> faults;
  for (const attr::ThingPtr& at : {market, lane, yard}) {
    ++seen[at.get()];
    census(World::InventoryOf(at), 1, seen, faults);
  }
  for (const auto& [thing, times] : seen) {
    if (times != 1) faults.push_back(thing->UID() + " is in " + std::to_string(times) + " places");
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
  EXPECT_EQ(attr::internal::ThingCount() - before, seen.size());
  for (const std::string& message : log.Messages()) {
    EXPECT_FALSE(message.starts_with("EVENT PANICKED")) << message;
  }
}

}  // namespace
}  // namespace cmd
