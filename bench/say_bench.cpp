// SAY where a hundred players listen: the cost of one command, and of each listener it reaches
// (the observer buffer delivered to the 99 others, and talking heard in the two empty rooms
// next door). Once with the room heard, once crowded as the default crowd size makes it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "command_bench_support.h"
#include "config/config.h"
#include "config/testing.h"
#include "message/buffer.h"

namespace {

constexpr int listeners = 99;

attr::ThingPtr room(std::string name) {
  return attr::Thing::New({attr::NewName(std::move(name)), attr::NewExits(), attr::NewInventory()});
}

struct sayWorld {
  sayWorld() {
    cmd::handlers::Register();
    message::SetPoolCapacity(64);
    attr::FindExits(*hall).AutoLink(attr::East, &attr::FindInventory(*east));
    attr::FindExits(*hall).AutoLink(attr::West, &attr::FindInventory(*west));
    for (int i = 0; i <= listeners; ++i) {
      const std::string name = "Player" + std::to_string(i);
      players.push_back(attr::Thing::New({attr::NewName(name), attr::NewPlayer(writer)}));
      bench::Place(players.back(), hall);
    }
  }

  const std::shared_ptr<bench::DiscardWriter> writer = std::make_shared<bench::DiscardWriter>();
  attr::ThingPtr hall = room("Hall");
  attr::ThingPtr east = room("East room");
  attr::ThingPtr west = room("West room");
  std::vector<attr::ThingPtr> players;
};

sayWorld* world = nullptr;

// Arg 1: heard by all (crowd size above the hundred); arg 0: crowded, nobody hears.
void BM_SayToAHundred(benchmark::State& state) {
  config::Inventory.CrowdSize = state.range(0) != 0 ? 1000 : config::Inventory.CrowdSize;
  const attr::ThingPtr& speaker = world->players.front();
  for (auto _ : state) cmd::Parse(speaker, "SAY Good evening to one and all");
  state.SetItemsProcessed(state.iterations());
  state.counters["per_listener"] = benchmark::Counter(
      listeners, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  config::ResetDefaults();
}

}  // namespace

int main(int argc, char** argv) {
  world = new sayWorld;
  benchmark::RegisterBenchmark("BM_SayToAHundred", BM_SayToAHundred)
      ->ArgName("heard")
      ->Arg(1)
      ->Arg(0)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
