// Things taken out of the world and freed while other commands are finding their locks: the
// engine must find them freed or gone, never follow a pointer into freed memory. Run under
// AddressSanitizer, a dangling walk shows as heap-use-after-free.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "harness/world.h"

namespace cmd {
namespace {

using harness::World;

// A number one thread moves on and another waits for. The waiter spins a few microseconds
// first, so that a handover the other thread makes at once (the bag freed as soon as the
// pebble is taken) is seen at once and races tightly; then it sleeps until told. A thread
// that only spins (or yields) waits its turn behind whatever else runs on its processor at
// every handover: with a busy program beside each thread, 200,000 handovers took over three
// minutes. A sleeping one is woken as soon as the number moves.
class Handover {
 public:
  void Set(int n) {
    {
      const std::lock_guard lock(mu_);
      value_.store(n, std::memory_order_release);
    }
    moved_.notify_one();
  }
  void WaitFor(int n) {
    for (int spin = 0; spin < 200; ++spin) {
      if (value_.load(std::memory_order_acquire) >= n) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    std::unique_lock lock(mu_);
    moved_.wait(lock, [&] { return value_.load(std::memory_order_relaxed) >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable moved_;
  std::atomic<int> value_{0};  // written under mu_, so that no wake-up is missed
};

TEST(LifetimeTest, CommandOfAThingInABagFreedMeanwhileNeverDangles) {
  constexpr int bags = 200'000;
  World world;
  const attr::ThingPtr room = world.Location("Room");
  has::Inventory& inventory = World::InventoryOf(room);

  // The freeing side hands each new pebble over and frees its bag as soon as the looking
  // side has it, so that the look's first round races the freeing.
  std::mutex handMu;
  attr::ThingPtr handed;
  Handover generation;
  Handover taken;

  std::thread looker([&] {
    for (int n = 1; n <= bags; ++n) {
      generation.WaitFor(n);
      attr::ThingPtr pebble;
      {
        std::lock_guard lock(handMu);
        pebble = std::move(handed);
      }
      taken.Set(n);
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
    generation.Set(n);
    taken.WaitFor(n);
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
