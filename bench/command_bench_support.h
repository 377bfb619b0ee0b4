#pragma once
// What the command benchmarks share: a writer that drops what players are sent, placing
// Things in play, and running each benchmark on 1, 2, 4, 8 and every core's thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <thread>

#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/thing.h"
#include "has/player.h"

namespace bench {

class DiscardWriter final : public has::Writer {
 public:
  has::WriteResult Write(std::string_view bytes) override { return {bytes.size(), {}}; }
};

// Puts `thing` in play in `where`'s inventory.
inline void Place(const attr::ThingPtr& thing, const attr::ThingPtr& where) {
  has::Inventory& inventory = attr::FindInventory(*where);
  const attr::HeldLocks lock(inventory);
  inventory.Add(thing);
  inventory.Enable(thing);
}

// The threads of this machine, at least one.
inline unsigned Cores() {
  return std::max(1U, std::thread::hardware_concurrency());
}

// Each benchmark on 1, 2, 4 and 8 threads, and on all cores when there are more, timed by
// the clock on the wall.
inline void OnThreadCounts(std::initializer_list<benchmark::internal::Benchmark*> benchmarks) {
  for (benchmark::internal::Benchmark* b : benchmarks) {
    for (const int n : {1, 2, 4, 8}) b->Threads(n);
    if (Cores() > 8) b->Threads(static_cast<int>(Cores()));
    b->UseRealTime();
  }
}

}  // namespace bench
