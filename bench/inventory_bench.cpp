// Inventory operations on the paths every command takes: moving a Thing between two places,
// finding one by alias, and taking and releasing an inventory lock.

#include <benchmark/benchmark.h>

#include <semaphore>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/internal/brl.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/thing.h"

namespace {

// An inventory holding `n` named items with distinct aliases ITEM0, ITEM1, ...
std::shared_ptr<attr::Inventory> filled(int n, const std::string& prefix) {
  std::vector<attr::ThingPtr> things;
  for (int i = 0; i < n; ++i) {
    const std::string alias = prefix + std::to_string(i);
    things.push_back(attr::Thing::New({attr::NewName("a " + alias), attr::NewAlias({alias})}));
  }
  return attr::NewInventory(std::move(things));
}

// Two Moves per iteration, there and back, so both places keep 100 items. The items are taken
// in turn, so the one moved out is always the oldest entry (the far end of the search Move
// makes) and the one moved back the newest: on average half a list is searched.
void BM_MoveBetweenInventoriesOf100(benchmark::State& state) {
  auto a = filled(100, "A");
  auto b = filled(100, "B");
  const std::vector<attr::ThingPtr> things = a->Contents();
  std::size_t next = 0;
  for (auto _ : state) {
    const attr::ThingPtr& thing = things[next];
    a->Move(thing, *b);
    b->Move(thing, *a);
    next = next + 1 == things.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(2 * state.iterations());
  a->Free();
  b->Free();
}
BENCHMARK(BM_MoveBetweenInventoriesOf100);

// Search by alias in 100 items: the oldest (found first), the middle one, the newest and one
// that is not there.
void BM_SearchByAliasIn100(benchmark::State& state) {
  auto inv = filled(100, "ITEM");
  const std::string alias =
      state.range(0) < 0 ? "NOTHERE" : "ITEM" + std::to_string(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(inv->Search(alias));
  state.SetItemsProcessed(state.iterations());
  inv->Free();
}
BENCHMARK(BM_SearchByAliasIn100)->Arg(0)->Arg(50)->Arg(99)->Arg(-1);

void BM_LockUnlockUncontendedBRL(benchmark::State& state) {
  attr::internal::BRL brl;
  for (auto _ : state) {
    brl.Lock();
    brl.Unlock();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockUnlockUncontendedBRL);

// For comparison: the standard semaphore, whose release makes a system call every time.
void BM_AcquireReleaseBinarySemaphore(benchmark::State& state) {
  std::binary_semaphore semaphore{1};
  for (auto _ : state) {
    semaphore.acquire();
    semaphore.release();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcquireReleaseBinarySemaphore);

}  // namespace

BENCHMARK_MAIN();
