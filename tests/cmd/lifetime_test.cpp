// Things taken out of the world and freed while other commands are finding their locks: the
// engine must find them freed or gone, never follow a pointer into freed memory. Run under
// AddressSanitizer, a dangling walk shows as heap-use-after-free.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "harness/world.h"

namespace cmd {
namespace {

using harness::World;

TEST(LifetimeTest, CommandOfAThingInABagFreedMeanwhileNeverDangles) {
  constexpr int bags = 200'000;
  World world;
  const attr::ThingPtr room = world.Location("Room");
  has::Inventory& inventory = World::InventoryOf(room);

  // The freeing side hands each new pebble over and frees its bag as soon as the looking
  // side has it, so that the look's first round races the freeing.
  std::mutex handMu;
  attr::ThingPtr handed;
  std::atomic<int> generation{0};
  std::atomic<int> taken{0};

  std::thread looker([&] {
    for (int n = 1; n <= bags; ++n) {
      while (generation.load(std::memory_order_acquire) < n) std::this_thread::yield();
      attr::ThingPtr pebble;
      {
        std::lock_guard lock(handMu);
        pebble = std::move(handed);
      }
      taken.store(n, std::memory_order_release);
      World::Parse(pebble, "look");
    }
  });

  for (int n = 1; n <= bags; ++n) {
    attr::ThingPtr pebble = attr::Thing::New({attr::NewName("a pebble")});
    attr::ThingPtr bag = attr::Thing::New({attr::NewName("a bag"), attr::NewInventory({pebble})});
    world.Place(bag, room);
    {
      std::lock_guard lock(handMu);
      handed = std::move(pebble);
    }
    generation.store(n, std::memory_order_release);
    while (taken.load(std::memory_order_acquire) < n) std::this_thread::yield();
    inventory.Lock();
    inventory.Disable(bag);
    inventory.Remove(bag);
    bag->Free();
    inventory.Unlock();
  }
  looker.join();

  inventory.Lock();
  EXPECT_TRUE(inventory.Everything().empty());
  EXPECT_TRUE(inventory.Disabled().empty());
  inventory.Unlock();
}

}  // namespace
}  // namespace cmd
