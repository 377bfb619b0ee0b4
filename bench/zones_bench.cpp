// The zone loader on a large generated world: loading time against merely reading the same
// files as record jars, resident memory per placed Thing, and the events pending afterwards
// (one per placed action and resumed reset, with no thread of their own).
//
// zones_bench [ZONES [SIDE]]: ZONES grids of SIDE x SIDE locations (default 10 x 100 x 100).
// zones_bench real [ZONES]: the world shaped like a converted one (GenerateRealWorld, 50
// zones of 254 locations by default), whose resident memory over the empty server and boot
// time are the figures to compare with the server it comes from.
//
// With ZONES_BENCH_KINDS set it also counts the attribute kinds of the world's dump lines
// (what the memory is made of); with ZONES_BENCH_EXIT set it leaves right after the first
// load, so that a heap profiler (heaptrack) reports the loaded world as what was not freed.
// ZONES_BENCH_DUMP=FILE writes the world's dumps and saves to FILE instead of measuring (the
// world of ZONES_BENCH_DATA=DIR if given), for comparing two builds.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "attr/kinds.h"
#include "attr/schedule.h"
#include "attr/thing.h"
#include "event/clock.h"
#include "event/queue.h"
#include "log/log.h"
#include "recordjar/recordjar.h"
#include "zone_generator.h"
#include "zones/world.h"

namespace {

using steady = std::chrono::steady_clock;

double secondsSince(steady::time_point start) {
  return std::chrono::duration<double>(steady::now() - start).count();
}

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

std::size_t threadCount() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++n;
  }
  return n;
}

// Reads every zone file whole and splits it into records, as the loader's first step does.
std::size_t readJars(const std::filesystem::path& dir) {
  std::size_t records = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "zones")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    records += recordjar::Read(std::string_view(bytes), "description").size();
  }
  return records;
}

// Every location's dump and the saved record of it and of each Thing inside, in the order
// the zones and their locations were read: what two builds must write alike.
void writeDumpsAndSaves(const zones::World& world, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  logging::SetSink([&](std::string_view line, std::size_t prefix) { out << line.substr(prefix); });
  std::function<void(const attr::Thing&)> save = [&](const attr::Thing& thing) {
    out << "%%\n";
    for (const auto& field : thing.Marshal()) out << field.name << ": " << field.value << "\n";
    for (const attr::ThingPtr& inside : attr::FindInventory(thing).Everything()) save(*inside);
  };
  for (const std::string& zoneRef : world.loadOrder) {
    const zones::zone& z = world.zones.at(zoneRef);
    for (const std::string& ref : z.locationOrder) {
      const attr::Thing& location = *z.locations.at(ref).thing;
      location.DumpToLog("dump");
      save(location);
    }
  }
  logging::SetSink([](std::string_view, std::size_t) {});
}

}  // namespace

int main(int argc, char** argv) {
  const bool real = argc > 1 && std::string_view(argv[1]) == "real";
  const int first = real ? 2 : 1;
  const std::size_t zoneCount =
      argc > first ? std::strtoul(argv[first], nullptr, 10) : (real ? 50 : 10);
  const std::size_t side = argc > first + 1 ? std::strtoul(argv[first + 1], nullptr, 10) : 100;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zones_bench." + std::to_string(getpid()));
  const bench::GeneratedWorld generated =
      real ? bench::GenerateRealWorld(dir, zoneCount) : bench::GenerateWorld(dir, zoneCount, side);
  if (const char* dump = std::getenv("ZONES_BENCH_DUMP"); dump != nullptr) {
    const char* data = std::getenv("ZONES_BENCH_DATA");
    attr::RegisterKinds();
    logging::SetSink([](std::string_view, std::size_t) {});
    writeDumpsAndSaves(*zones::LoadFrom(data != nullptr ? std::filesystem::path(data) : dir), dump);
    std::filesystem::remove_all(dir);
    return 0;
  }

  logging::SetSink([](std::string_view, std::size_t) {});
  attr::RegisterKinds();
  event::EventQueue queue(event::RealClock::Instance(),
                          {[](const attr::ThingPtr&, std::string_view) { return ""; }, {}});
  attr::QueueEvent = event::QueueHook(queue);

  // The best of three readings, the files in the page cache for both measurements alike.
  readJars(dir);
  std::size_t records = 0;
  double readSeconds = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = steady::now();
    records = readJars(dir);
    readSeconds = std::min(readSeconds, secondsSince(start));
  }

  const std::size_t threadsBefore = threadCount();
  const long residentBefore = residentBytes();
  const std::size_t heapBefore = mallinfo2().uordblks;
  auto start = steady::now();
  auto world = zones::LoadFrom(dir);
  double loadSeconds = secondsSince(start);
  const double firstLoadSeconds = loadSeconds;
  const std::size_t heapAfter = mallinfo2().uordblks;
  const long residentAfter = residentBytes();
  const std::size_t placed = world->PlacedCount();

  std::printf("world: %zu zones, %zu locations, %zu records, %zu placed Things (generated %zu)\n",
              world->zones.size(), world->LocationCount(), records, placed, generated.placed);
  std::printf(
      "resident memory of the world over the empty server: %.1f MiB (%.1f MB), %.0f bytes per "
      "placed Thing\n",
      static_cast<double>(residentAfter - residentBefore) / (1024.0 * 1024.0),
      static_cast<double>(residentAfter - residentBefore) / 1e6,
      static_cast<double>(residentAfter - residentBefore) / static_cast<double>(placed));
  // What the allocator hands out, without what it keeps free: the rest of the resident
  // figure is free space inside its arenas.
  std::printf("heap in use by the world: %.0f bytes per placed Thing\n",
              static_cast<double>(heapAfter - heapBefore) / static_cast<double>(placed));
  std::printf(
      "pending events: %zu (expected %zu actions + %zu resumed resets); threads %zu -> %zu\n",
      queue.Pending(), generated.actions, generated.resumedResets, threadsBefore, threadCount());

  if (std::getenv("ZONES_BENCH_KINDS") != nullptr) {
    std::map<std::string, std::size_t> kinds;
    const std::regex kind(R"((attr::[A-Za-z]+))");
    logging::SetSink([&](std::string_view line, std::size_t) {
      const std::string text(line);
      for (std::sregex_iterator it(text.begin(), text.end(), kind), end; it != end; ++it)
        ++kinds[(*it)[1].str()];
    });
    for (const auto& [ref, z] : world->zones)
      for (const auto& [lr, location] : z.locations) location.thing->DumpToLog("kinds");
    logging::SetSink([](std::string_view, std::size_t) {});
    for (const auto& [name, n] : kinds) std::printf("%-24s %8zu\n", name.c_str(), n);
  }
  if (std::getenv("ZONES_BENCH_EXIT") != nullptr) std::exit(0);

  start = steady::now();
  world.reset();
  std::printf("freed in %.3f s; pending events afterwards: %zu (cancelled, swept lazily)\n",
              secondsSince(start), queue.Pending());

  // Two more loads, each freed again: the time is the best of the three, like the reading's.
  for (int round = 0; round < 2; ++round) {
    start = steady::now();
    world = zones::LoadFrom(dir);
    loadSeconds = std::min(loadSeconds, secondsSince(start));
    world.reset();
  }
  std::printf("read as record jars: %.3f s (%.0f records/s), best of 3\n", readSeconds,
              static_cast<double>(records) / readSeconds);
  std::printf("boot (first load): %.3f s\n", firstLoadSeconds);
  std::printf("loaded: %.3f s (%.0f records/s), best of 3: %.2f times the reading\n", loadSeconds,
              static_cast<double>(records) / loadSeconds, loadSeconds / readSeconds);
  attr::QueueEvent = nullptr;
  std::filesystem::remove_all(dir);
  return 0;
}
