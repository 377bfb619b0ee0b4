// The command engine's own cost: a command whose handler only sets ok, run through Parse by
// players that each stand in a location of their own, or all in one location. Every command
// takes two rounds (the first only finds the location) and delivers a prompt to its player.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handler.h"
#include "cmd/handlers/handlers.h"
#include "cmd/state.h"
#include "command_bench_support.h"
#include "message/buffer.h"
#include "private_work.h"

namespace {

class okHandler final : public cmd::handler {
 public:
  void process(cmd::state& s) override { s.ok = true; }
};

// One location and one player per possible thread, made once before any benchmark runs.
struct benchWorld {
  explicit benchWorld(unsigned threads) {
    cmd::handlers::Register();
    cmd::addHandler(std::make_shared<okHandler>(), {"NOP"});
    message::SetPoolCapacity(4 * threads);
    // Each thread's Things apart from the others', as in the server, where every connection
    // builds its own player: neighbours in memory would share cache lines.
    for (unsigned i = 0; i < threads; ++i) {
      locations.push_back(
          attr::Thing::New({attr::NewName("Room"), attr::NewExits(), attr::NewInventory()}));
      spacers.push_back(std::make_unique<char[]>(spacerBytes));
      ownRoom.push_back(player(locations[i]));
      spacers.push_back(std::make_unique<char[]>(spacerBytes));
      sharedRoom.push_back(player(locations[0]));
      spacers.push_back(std::make_unique<char[]>(spacerBytes));
    }
  }

  attr::ThingPtr player(const attr::ThingPtr& where) {
    attr::ThingPtr t = attr::Thing::New({attr::NewName("Player"), attr::NewPlayer(writer)});
    bench::Place(t, where);
    return t;
  }

  static constexpr std::size_t spacerBytes = 512;
  const std::shared_ptr<bench::DiscardWriter> writer = std::make_shared<bench::DiscardWriter>();
  std::vector<std::unique_ptr<char[]>> spacers;
  std::vector<attr::ThingPtr> locations;
  std::vector<attr::ThingPtr> ownRoom;
  std::vector<attr::ThingPtr> sharedRoom;
};

benchWorld* world = nullptr;

void runCommands(benchmark::State& state, const std::vector<attr::ThingPtr>& players) {
  const attr::ThingPtr& me = players[static_cast<std::size_t>(state.thread_index())];
  for (auto _ : state) cmd::Parse(me, "nop");
  state.SetItemsProcessed(state.iterations());
}

void BM_ParseOwnLocation(benchmark::State& state) {
  runCommands(state, world->ownRoom);
}
void BM_ParseSharedLocation(benchmark::State& state) {
  runCommands(state, world->sharedRoom);
}

}  // namespace

int main(int argc, char** argv) {
  world = new benchWorld(std::max(8U, bench::Cores()));
  bench::OnThreadCounts(
      {benchmark::RegisterBenchmark("BM_PrivateWork", bench::BM_PrivateWork),
       benchmark::RegisterBenchmark("BM_ParseOwnLocation", BM_ParseOwnLocation),
       benchmark::RegisterBenchmark("BM_ParseSharedLocation", BM_ParseSharedLocation)});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
