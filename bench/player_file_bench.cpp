// Player files: logging in existing accounts through the front end (digest, reading the file,
// building the player), and saving a player through SAVE with its flushes to disk. Each player
// carries 20 items, three of them containers holding two more each.
//
// Besides the rates, the save benchmarks report how long a SAVE holds its location's lock:
// SAVE builds the records under the lock and writes the file once the lock is let go, which
// BM_SaveHeldLock measures as the median and 99th percentile; BM_SaveWrittenUnderLock is the
// same save with the file written while the lock is held, as the plain form would.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/exits.h"
#include "attr/gender.h"
#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "cmd/handlers/save.h"
#include "command_bench_support.h"
#include "config/config.h"
#include "frontend/digest.h"
#include "frontend/frontend.h"
#include "frontend/login.h"
#include "log/log.h"
#include "message/buffer.h"
#include "playerfile/file.h"
#include "playerfile/records.h"
#include "recordjar/recordjar.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string password = "correct horse battery";

// A player as account creation makes one, carrying 20 items.
attr::ThingPtr makePlayer(const std::string& accountID, const std::shared_ptr<has::Writer>& out) {
  attr::Account account;
  account.account = frontend::FileIdentifier(accountID);
  account.salt = frontend::Salt(32);
  account.password = frontend::Base64URL(frontend::DigestOf(account.salt, password));
  account.created = std::chrono::system_clock::now();
  auto playerAttribute = std::make_shared<attr::Player>(out, has::promptBrief);
  playerAttribute->SetAccountRecord(account);
  attr::ThingPtr player = attr::Thing::New(
      {attr::NewName("Bench"), attr::NewAlias({"BENCH", "PLAYER"}), attr::NewGender("FEMALE"),
       attr::NewDescription("This is an adventurer, just like you!"), attr::NewInventory(),
       attr::NewHealth(30, 30, 2, std::chrono::seconds(10)), attr::NewPlayerBody(),
       playerAttribute});
  has::Inventory& carried = attr::FindInventory(*player);
  for (int i = 0; i < 14; ++i) {
    attr::ThingPtr item = attr::Thing::New(
        {attr::NewName("a polished stone " + std::to_string(i)), attr::NewAlias({"STONE"}),
         attr::NewDescription("A smooth grey stone, polished by a river until it shines.")});
    carried.Add(item);
    carried.Enable(item);
  }
  for (int c = 0; c < 3; ++c) {
    attr::ThingPtr bag = attr::Thing::New(
        {attr::NewName("a leather pouch"), attr::NewAlias({"POUCH"}), attr::NewInventory()});
    for (int i = 0; i < 2; ++i) {
      attr::ThingPtr coin = attr::Thing::New({attr::NewName("a copper coin")});
      attr::FindInventory(*bag).Add(coin);
      attr::FindInventory(*bag).Enable(coin);
    }
    carried.Add(bag);
    carried.Enable(bag);
  }
  return player;
}

struct benchWorld {
  explicit benchWorld(unsigned threads) {
    char pattern[] = "/tmp/brenmor-bench-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "players");
    config::Server.DataDir = dir.string();
    attr::RegisterKinds();
    cmd::handlers::Register();
    message::SetPoolCapacity(16 * threads);
    // The log is not what is measured.
    logging::SetSink([](std::string_view, std::size_t) {});
    for (unsigned i = 0; i < threads; ++i) {
      const std::string id = "bench account " + std::to_string(i);
      ids.push_back(id);
      attr::ThingPtr player = makePlayer(id, writer);
      playerfile::Write(playerfile::RecordsOf(*player));
      rooms.push_back(
          attr::Thing::New({attr::NewName("Room"), attr::NewExits(), attr::NewInventory()}));
      bench::Place(player, rooms.back());
      players.push_back(player);
      spacers.push_back(std::make_unique<char[]>(512));
    }
    const std::string path =
        (dir / "players" / (frontend::FileIdentifier(ids[0]) + ".kvz")).string();
    file = std::filesystem::file_size(path);
  }
  ~benchWorld() { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  std::shared_ptr<bench::DiscardWriter> writer = std::make_shared<bench::DiscardWriter>();
  std::vector<std::string> ids;
  std::vector<attr::ThingPtr> rooms;
  std::vector<attr::ThingPtr> players;
  std::vector<std::unique_ptr<char[]>> spacers;
  std::uintmax_t file = 0;
};

benchWorld* world = nullptr;

// A whole login through the front end: greeting, identifier, password, then closing (the
// player never enters the game, so no save follows).
void BM_Login(benchmark::State& state) {
  const std::string& id = world->ids[static_cast<std::size_t>(state.thread_index())];
  for (auto _ : state) {
    auto fe = frontend::frontend::New(logging::NewConn(1), world->writer);
    fe->Parse("");
    fe->Parse(id);
    fe->Parse(password);
    if (fe->player == nullptr) state.SkipWithError("login failed");
    fe->Close();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["file_bytes"] =
      benchmark::Counter(static_cast<double>(world->file), benchmark::Counter::kAvgThreads);
}

// The parts of a login on their own.
void BM_LoginDigest(benchmark::State& state) {
  const std::string salt = frontend::Salt(32);
  for (auto _ : state) {
    benchmark::DoNotOptimize(frontend::Base64URL(frontend::DigestOf(salt, password)));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LoginReadFile(benchmark::State& state) {
  const std::string path =
      (world->dir / "players" / (frontend::FileIdentifier(world->ids[0]) + ".kvz")).string();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    recordjar::Jar jar = recordjar::Read(in, "description");
    benchmark::DoNotOptimize(jar);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LoginAssemble(benchmark::State& state) {
  const std::string path =
      (world->dir / "players" / (frontend::FileIdentifier(world->ids[0]) + ".kvz")).string();
  std::ifstream in(path, std::ios::binary);
  const recordjar::Jar jar = recordjar::Read(in, "description");
  for (auto _ : state) {
    attr::ThingPtr player = playerfile::AssemblePlayer(jar, 1);
    player->Free();
  }
  state.SetItemsProcessed(state.iterations());
}

// SAVE through the command engine, each thread's player in a room of its own.
void BM_Save(benchmark::State& state) {
  const attr::ThingPtr& me = world->players[static_cast<std::size_t>(state.thread_index())];
  for (auto _ : state) cmd::Parse(me, "save");
  state.SetItemsProcessed(state.iterations());
}

// How long a save holds the room's lock: with the records built under it, and, for
// comparison, with the file written under it too.
void heldLock(benchmark::State& state, bool writeUnderLock) {
  const auto i = static_cast<std::size_t>(state.thread_index());
  const attr::ThingPtr& me = world->players[i];
  has::Inventory& room = attr::FindInventory(*world->rooms[i]);
  std::vector<double> held;
  for (auto _ : state) {
    recordjar::Jar jar;
    Clock::time_point locked;
    Clock::time_point released;
    {
      const attr::HeldLocks lock(room);
      locked = Clock::now();
      jar = playerfile::RecordsOf(*me);
      if (writeUnderLock) playerfile::Write(jar);
      released = Clock::now();
    }
    if (!writeUnderLock) playerfile::Write(jar);
    held.push_back(std::chrono::duration<double, std::micro>(released - locked).count());
  }
  std::sort(held.begin(), held.end());
  // Each thread's own figures, averaged over the threads.
  state.counters["held_median_us"] =
      benchmark::Counter(held[held.size() / 2], benchmark::Counter::kAvgThreads);
  state.counters["held_p99_us"] = benchmark::Counter(
      held[std::min(held.size() - 1, held.size() * 99 / 100)], benchmark::Counter::kAvgThreads);
  state.SetItemsProcessed(state.iterations());
}

void BM_SaveHeldLock(benchmark::State& state) {
  heldLock(state, false);
}
void BM_SaveWrittenUnderLock(benchmark::State& state) {
  heldLock(state, true);
}

}  // namespace

int main(int argc, char** argv) {
  world = new benchWorld(std::max(8U, bench::Cores()));
  const auto onOneAndAll = [](benchmark::internal::Benchmark* b) {
    b->Threads(1);
    if (bench::Cores() > 1) b->Threads(static_cast<int>(bench::Cores()));
    b->UseRealTime();
  };
  onOneAndAll(benchmark::RegisterBenchmark("BM_Login", BM_Login));
  benchmark::RegisterBenchmark("BM_LoginDigest", BM_LoginDigest);
  benchmark::RegisterBenchmark("BM_LoginReadFile", BM_LoginReadFile);
  benchmark::RegisterBenchmark("BM_LoginAssemble", BM_LoginAssemble);
  onOneAndAll(benchmark::RegisterBenchmark("BM_Save", BM_Save));
  onOneAndAll(benchmark::RegisterBenchmark("BM_SaveHeldLock", BM_SaveHeldLock));
  onOneAndAll(benchmark::RegisterBenchmark("BM_SaveWrittenUnderLock", BM_SaveWrittenUnderLock));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete world;
  return 0;
}
