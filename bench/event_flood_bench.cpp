// A hundred thousand resets and clean-ups falling due at the same moment, all through the
// command engine: half bring unique items back into play at home, half clean up items left
// lying about (with a message, where a player is present). Reports the events run per second,
// and the longest any one player command had to wait meanwhile, issued over and over in one of
// the rooms the events are busy in.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "attr/alias.h"
#include "attr/cleanup.h"
#include "attr/exits.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "attr/schedule.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "command_bench_support.h"
#include "event/clock.h"
#include "event/queue.h"
#include "message/buffer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int rooms = 1'000;
constexpr int resetsPerRoom = 50;
constexpr int cleanupsPerRoom = 50;
constexpr int events = rooms * (resetsPerRoom + cleanupsPerRoom);

// The rooms, the unique items that wait out of play for their reset, and the player.
struct floodWorld {
  floodWorld() {
    cmd::handlers::Register();
    message::SetPoolCapacity(256);
    attr::QueueEvent = event::QueueHook(queue);
    attr::EventClock = [this] { return clock.Now(); };
    for (int r = 0; r < rooms; ++r) {
      all.push_back(attr::Thing::New(
          {attr::NewName("Room " + std::to_string(r)), attr::NewExits(), attr::NewInventory()}));
      if (r > 0) {
        attr::FindExits(*all[r - 1]).AutoLink(attr::East, &attr::FindInventory(*all[r]));
      }
      for (int i = 0; i < resetsPerRoom; ++i) {
        unique.push_back(attr::Thing::New({attr::NewName("a brass key"), attr::NewAlias({"KEY"}),
                                           attr::NewReset(60s, 0s, false, false)}));
        bench::Place(unique.back(), all.back());
        unique.back()->SetOrigins();
      }
    }
    player =
        attr::Thing::New({attr::NewName("Player"), attr::NewPlayer(writer), attr::NewInventory()});
    bench::Place(player, all.front());
  }

  // Sends every unique item home out of play with its reset pending, and leaves a fresh litter
  // of items in every room with its clean-up pending: all due one minute from now.
  void arm() {
    for (const attr::ThingPtr& room : all) {
      has::Inventory& inventory = attr::FindInventory(*room);
      const attr::HeldLocks lock(inventory);
      for (const attr::ThingPtr& t : inventory.Contents()) {
        if (!attr::FindReset(*t).Found()) continue;
        inventory.Disable(t);
        attr::FindReset(*t).Schedule();
      }
      for (int i = 0; i < cleanupsPerRoom; ++i) {
        const attr::ThingPtr litter =
            attr::Thing::New({attr::NewName("a crumpled leaflet"), attr::NewAlias({"LEAFLET"}),
                              attr::NewCleanup(60s, 0s)});
        inventory.Add(litter);
        inventory.Enable(litter);
        attr::FindCleanup(*litter).Schedule();
      }
    }
  }

  const std::shared_ptr<bench::DiscardWriter> writer = std::make_shared<bench::DiscardWriter>();
  event::FakeClock clock;
  event::EventQueue queue{
      clock,
      {[](const attr::ThingPtr& thing, std::string_view input) {
         return cmd::Script(thing, input);
       },
       [](const attr::Thing& thing) { return attr::FindName(thing).NameText("Unknown"); }}};
  std::vector<attr::ThingPtr> all;
  std::vector<attr::ThingPtr> unique;
  attr::ThingPtr player;
};

floodWorld* world = nullptr;

void BM_HundredThousandFallDue(benchmark::State& state) {
  double eventsPerSecond = 0;
  double longestWait = 0;
  for (auto _ : state) {
    world->arm();
    std::atomic<bool> flooding{true};
    Clock::duration longest{};
    std::thread player([&] {
      while (flooding.load(std::memory_order_relaxed)) {
        const auto start = Clock::now();
        cmd::Parse(world->player, "INVENTORY");
        longest = std::max(longest, Clock::now() - start);
      }
    });
    const auto start = Clock::now();
    world->clock.Advance(60s);
    world->queue.WaitIdle();
    const auto took = Clock::now() - start;
    flooding.store(false);
    player.join();
    const double seconds = std::chrono::duration<double>(took).count();
    state.SetIterationTime(seconds);
    eventsPerSecond += events / seconds;
    longestWait = std::max(longestWait, std::chrono::duration<double, std::milli>(longest).count());
  }
  state.counters["events_per_s"] =
      benchmark::Counter(eventsPerSecond, benchmark::Counter::kAvgIterations);
  state.counters["longest_wait_ms"] = longestWait;
}

}  // namespace

int main(int argc, char** argv) {
  world = new floodWorld;
  benchmark::RegisterBenchmark("BM_HundredThousandFallDue", BM_HundredThousandFallDue)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  world->queue.Stop();
  return 0;
}
