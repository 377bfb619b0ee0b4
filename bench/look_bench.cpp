// LOOK in a location with ten items and five players, and moving back and forth between two
// locations from many threads at once (every move takes a round more for the destination's
// lock, and the two locks are contended).

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attr/description.h"
#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "cmd/state.h"
#include "command_bench_support.h"
#include "message/buffer.h"

namespace {

const auto writer = std::make_shared<bench::DiscardWriter>();

attr::ThingPtr location(std::string name) {
  return attr::Thing::New({attr::NewName(std::move(name)),
                           attr::NewDescription("A plain room with whitewashed walls and a "
                                                "scrubbed wooden floor."),
                           attr::NewExits(), attr::NewInventory()});
}

attr::ThingPtr player(std::string name, const attr::ThingPtr& where) {
  attr::ThingPtr t = attr::Thing::New({attr::NewName(std::move(name)), attr::NewPlayer(writer)});
  bench::Place(t, where);
  return t;
}

// One room a thread for LOOK, each with ten items and five players; and two rooms joined
// east to west, shared by every mover.
struct benchWorld {
  explicit benchWorld(unsigned threads) {
    cmd::handlers::Register();
    message::SetPoolCapacity(64 * threads);
    for (unsigned i = 0; i < threads; ++i) {
      rooms.push_back(location("Room " + std::to_string(i)));
      spacers.push_back(std::make_unique<char[]>(512));
      lookers.push_back(player("Looker", rooms.back()));
      for (int p = 0; p < 4; ++p) player("Guest " + std::to_string(p), rooms.back());
      for (int n = 0; n < 10; ++n) {
        bench::Place(attr::Thing::New({attr::NewName("a pebble " + std::to_string(n))}),
                     rooms.back());
      }
      spacers.push_back(std::make_unique<char[]>(512));
    }
    west = location("West room");
    east = location("East room");
    attr::FindExits(*west).Link(attr::East, &attr::FindInventory(*east));
    attr::FindExits(*east).Link(attr::West, &attr::FindInventory(*west));
    for (unsigned i = 0; i < threads; ++i) {
      movers.push_back(player("Mover", i % 2 == 0 ? west : east));
      spacers.push_back(std::make_unique<char[]>(512));
    }
  }

  std::vector<attr::ThingPtr> rooms, lookers, movers;
  attr::ThingPtr west, east;
  std::vector<std::unique_ptr<char[]>> spacers;
};

benchWorld* world = nullptr;

void BM_Look(benchmark::State& state) {
  const attr::ThingPtr& me = world->lookers[static_cast<std::size_t>(state.thread_index())];
  for (auto _ : state) cmd::Parse(me, "look");
  state.SetItemsProcessed(state.iterations());
}

// Each command runs as Parse does, counting its rounds.
void BM_MoveBackAndForth(benchmark::State& state) {
  const attr::ThingPtr& me = world->movers[static_cast<std::size_t>(state.thread_index())];
  has::Inventory* westInventory = &attr::FindInventory(*world->west);
  std::int64_t rounds = 0;
  for (auto _ : state) {
    const bool inWest = attr::FindLocate(*me).Where() == westInventory;
    cmd::state s(me);
    s.tokenizeInput(inWest ? "e" : "w");
    ++rounds;
    while (!s.sync()) ++rounds;
  }
  state.SetItemsProcessed(state.iterations());
  // A move takes three rounds: one finds the location, one asks for the destination, one
  // moves. Anything beyond is a re-run forced by another command.
  state.counters["rounds_per_move"] =
      benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
  world = new benchWorld(std::max(8U, bench::Cores()));
  bench::OnThreadCounts({benchmark::RegisterBenchmark("BM_Look", BM_Look),
                         benchmark::RegisterBenchmark("BM_MoveBackAndForth", BM_MoveBackAndForth)});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
