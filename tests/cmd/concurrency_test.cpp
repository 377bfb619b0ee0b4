// Many tasks moving Things between overlapping locations at once: whatever the interleaving,
// every Thing ends in exactly one inventory, its Locate agrees, and no task waits forever.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "cmd/state.h"
#include "harness/world.h"

namespace cmd {
namespace {

using harness::ScopedHandler;
using harness::World;

// CARRY: the actor takes the oldest loose item here to the location east of it, and goes
// along every other time, so that each task's lock set keeps changing.
void carry(state& s) {
  has::Inventory* east = attr::FindExits(*s.where->Parent()).LeadsTo(attr::East);
  if (!s.CanLock(east)) return s.AddLock(east);
  for (const attr::ThingPtr& t : s.where->Contents()) {
    if (attr::FindInventory(*t).Found()) continue;  // another carrier
    s.where->Move(t, *east);
    break;
  }
  thread_local std::minstd_rand coin(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  if (coin() % 2 == 0) s.where->Move(s.actor, *east);
  s.ok = true;
}

TEST(ConcurrencyTest, MovesBetweenOverlappingLocationsKeepEveryThingInOnePlace) {
  constexpr int locationCount = 5;
  constexpr int itemCount = 40;
  // More tasks than most machines have processors, the same on every machine.
  constexpr int taskCount = 16;
  constexpr int commandsPerTask = 2000;

  World world;
  const ScopedHandler handler({"CARRY"}, carry);
  std::vector<attr::ThingPtr> ring;
  for (int i = 0; i < locationCount; ++i) ring.push_back(world.Location("Room"));
  for (int i = 0; i < locationCount; ++i) {
    world.Link(ring[i], attr::East, ring[(i + 1) % locationCount]);
  }
  std::vector<attr::ThingPtr> things;
  for (int i = 0; i < itemCount; ++i) things.push_back(world.Item("pebble", ring[i % 2]));
  std::vector<attr::ThingPtr> carriers;
  for (int i = 0; i < taskCount; ++i) {
    carriers.push_back(world.Container("carrier", ring[i % locationCount]));
    things.push_back(carriers.back());
  }

  std::atomic<int> done{0};
  std::vector<std::thread> tasks;
  for (int i = 0; i < taskCount; ++i) {
    tasks.emplace_back([&, i] {
      for (int n = 0; n < commandsPerTask; ++n) World::Parse(carriers[i], "carry");
      done.fetch_add(1);
    });
  }
  for (std::thread& t : tasks) t.join();
  ASSERT_EQ(done.load(), taskCount);

  std::map<const attr::Thing*, int> seen;
  for (const attr::ThingPtr& room : ring) {
    has::Inventory& inventory = World::InventoryOf(room);
    for (const attr::ThingPtr& t : inventory.Everything()) {
      ++seen[t.get()];
      EXPECT_EQ(attr::FindLocate(*t).Where(), &inventory);
    }
    EXPECT_TRUE(inventory.Disabled().empty());
  }
  EXPECT_EQ(seen.size(), things.size());
  for (const attr::ThingPtr& t : things) EXPECT_EQ(seen[t.get()], 1);
}

}  // namespace
}  // namespace cmd
