// A mixed load, as players make it: moving, looking, getting and dropping, talking and checking
// what they carry, from 1, 2, 4, 8 and every core's thread. Each player first in a zone of its
// own (two rooms with a few items, nobody else near), then all in one zone, where they fight
// over the same items and hear each other. With the private-work baseline, so that the
// engine's scaling can be read against the machine's.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/alias.h"
#include "attr/description.h"
#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "command_bench_support.h"
#include "config/config.h"
#include "message/buffer.h"
#include "private_work.h"

namespace {

// One player's round, over and over: it ends where it began, carrying what it started with.
constexpr std::string_view round[] = {"LOOK", "GET ITEM",         "INVENTORY", "EAST", "DROP ITEM",
                                      "LOOK", "SAY Nice weather", "GET ITEM",  "WEST", "DROP ITEM"};

struct zone {
  attr::ThingPtr west;
  attr::ThingPtr east;
};

attr::ThingPtr room(std::string name) {
  return attr::Thing::New({attr::NewName(std::move(name)),
                           attr::NewDescription("A plain room with whitewashed walls."),
                           attr::NewExits(), attr::NewInventory()});
}

zone makeZone(int items) {
  zone z{room("West room"), room("East room")};
  attr::FindExits(*z.west).AutoLink(attr::East, &attr::FindInventory(*z.east));
  for (int i = 0; i < items; ++i) {
    for (const attr::ThingPtr& at : {z.west, z.east}) {
      bench::Place(attr::Thing::New({attr::NewName("a pebble"), attr::NewAlias({"ITEM"})}), at);
    }
  }
  return z;
}

struct mixedWorld {
  explicit mixedWorld(unsigned threads) {
    cmd::handlers::Register();
    message::SetPoolCapacity(64 * threads);
    // Every message reaches everyone: nobody is ever in a crowd.
    config::Inventory.CrowdSize = 1000;
    shared = makeZone(static_cast<int>(threads) * 2);
    for (unsigned i = 0; i < threads; ++i) {
      own.push_back(makeZone(3));
      spacers.push_back(std::make_unique<char[]>(512));
      alone.push_back(player(own.back().west));
      spacers.push_back(std::make_unique<char[]>(512));
      together.push_back(player(shared.west));
      spacers.push_back(std::make_unique<char[]>(512));
    }
  }

  attr::ThingPtr player(const attr::ThingPtr& where) {
    attr::ThingPtr t = attr::Thing::New({attr::NewName("Player"), attr::NewAlias({"PLAYER"}),
                                         attr::NewPlayer(writer), attr::NewInventory()});
    bench::Place(t, where);
    return t;
  }

  const std::shared_ptr<bench::DiscardWriter> writer = std::make_shared<bench::DiscardWriter>();
  std::vector<std::unique_ptr<char[]>> spacers;
  std::vector<zone> own;
  zone shared;
  std::vector<attr::ThingPtr> alone;
  std::vector<attr::ThingPtr> together;
};

mixedWorld* world = nullptr;

void runRounds(benchmark::State& state, const std::vector<attr::ThingPtr>& players) {
  const attr::ThingPtr& me = players[static_cast<std::size_t>(state.thread_index())];
  std::size_t next = 0;
  for (auto _ : state) {
    cmd::Parse(me, round[next]);
    next = (next + 1) % std::size(round);
  }
  // Finish the round, so that the next run starts from the west room again.
  for (; next != 0; next = (next + 1) % std::size(round)) cmd::Parse(me, round[next]);
  state.SetItemsProcessed(state.iterations());
}

void BM_MixedOwnZone(benchmark::State& state) {
  runRounds(state, world->alone);
}
void BM_MixedOneZone(benchmark::State& state) {
  runRounds(state, world->together);
}

}  // namespace

int main(int argc, char** argv) {
  world = new mixedWorld(std::max(8U, bench::Cores()));
  bench::OnThreadCounts({benchmark::RegisterBenchmark("BM_PrivateWork", bench::BM_PrivateWork),
                         benchmark::RegisterBenchmark("BM_MixedOwnZone", BM_MixedOwnZone),
                         benchmark::RegisterBenchmark("BM_MixedOneZone", BM_MixedOneZone)});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
