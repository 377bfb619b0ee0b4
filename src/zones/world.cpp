#include "zones/world.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "config/config.h"
#include "log/log.h"
#include "recordjar/files.h"
#include "zones/link.h"
#include "zones/parallel.h"

namespace zones {

namespace {

std::size_t countInside(const has::Inventory& inventory, std::size_t depth = 0) {
  std::size_t n = 0;
  for (const auto& list : {inventory.Everything(), inventory.Disabled()}) {
    for (const attr::ThingPtr& t : list) {
      ++n;
      has::Inventory& inner = attr::FindInventory(*t);
      if (inner.Found() && depth < maxNesting) n += countInside(inner, depth + 1);
    }
  }
  return n;
}

// Stands for the reference of a zone without one until the zones before it are known. A
// header could only collide with it by naming its zone with these very bytes, which are
// not UTF-8; such a zone is then simply numbered like one without a reference.
constexpr std::string_view defaultRefMark = "\xff\xfeZONE\xfe\xff";

// The zone's lines that end in its reference, "(ref)", name the one it got.
void nameDefaultRef(std::vector<logging::Line>& log, const std::string& ref) {
  const std::string mark = "(" + std::string(defaultRefMark) + ")\n";
  for (logging::Line& line : log) {
    if (line.text.ends_with(mark)) {
      line.text.replace(line.text.size() - mark.size(), mark.size(), "(" + ref + ")\n");
    }
  }
}

// The process-wide world; never destroyed, as event tasks may still use it at exit.
World*& processWorld() {
  static World* world = nullptr;
  return world;
}

// Its counts, taken as soon as it is assembled, before any player is let in.
Summary& processSummary() {
  static Summary summary;
  return summary;
}

// Frees the zone's locations, and so everything in them.
void freeLocations(zone& z) {
  for (auto& [lr, location] : z.locations) location.thing->Free();
}

}  // namespace

World::~World() {
  for (auto& [ref, z] : zones) freeLocations(z);
}

std::size_t World::LocationCount() const {
  std::size_t n = 0;
  for (const auto& [ref, z] : zones) n += z.locations.size();
  return n;
}

std::size_t World::PlacedCount() const {
  std::size_t n = 0;
  for (const auto& [ref, z] : zones) {
    for (const auto& [lr, location] : z.locations) {
      // The world's events run from the moment it is loaded: the count holds the lock of
      // each place it counts, as a command would.
      has::Inventory& inventory = attr::FindInventory(*location.thing);
      const attr::HeldLocks lock(inventory);
      n += countInside(inventory);
    }
  }
  return n;
}

attr::ThingPtr World::Location(std::string_view zoneRef, std::string_view locationRef) const {
  auto z = zones.find(std::string(zoneRef));
  if (z == zones.end()) return nullptr;
  auto l = z->second.locations.find(std::string(locationRef));
  return l == z->second.locations.end() ? nullptr : l->second.thing;
}

std::unique_ptr<World> LoadFrom(const std::filesystem::path& dataDir) {
  // Loading makes a great many small objects on several threads at once. Growing the heaps
  // in large steps meanwhile spares the threads most trips to the kernel, where they would
  // queue on one lock of the address space; afterwards the usual step is back, and the free
  // pages left among the world's objects (file contents, records, templates, all gone by
  // then) go back to the system, which otherwise keeps them resident for good.
  struct largeHeapSteps {
    largeHeapSteps() { mallopt(M_TOP_PAD, 64 << 20); }
    ~largeHeapSteps() {
      mallopt(M_TOP_PAD, 128 << 10);
      malloc_trim(0);
    }
  } const steps;
  auto world = std::make_unique<World>();
  logging::Printf("Loading zones");
  const std::filesystem::path dir = dataDir / "zones";
  logging::Printf("Searching for zones matching: {}", (dir / "*.kvz").string());

  // The zones are read and assembled side by side, each logging into a Deferred of its own;
  // then, in the order of the files, each gets its reference and its log goes out.
  const std::vector<std::filesystem::path> files = recordjar::JarFiles(dir);
  std::vector<zone> loaded(files.size());
  std::vector<std::vector<logging::Line>> logs = forEachLoggedInParallel(
      files.size(),
      [&](std::size_t i) { loaded[i] = loadZone(files[i], std::string(defaultRefMark)); });
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    zone& z = loaded[i];
    if (z.ref == defaultRefMark) {
      z.ref = "ZONE_" + std::to_string(world->zones.size());
      nameDefaultRef(logs[i], z.ref);
    }
    for (const logging::Line& line : logs[i]) logging::Write(line);
    if (z.Empty()) continue;
    std::string ref = z.ref;
    if (auto earlier = world->zones.find(ref); earlier != world->zones.end()) {
      // A later zone of the same reference takes its place; the earlier one's locations go.
      freeLocations(earlier->second);
      world->zones.erase(earlier);
      std::erase(world->loadOrder, ref);
    }
    world->loadOrder.push_back(ref);
    world->zones.emplace(std::move(ref), std::move(z));
  }
  if (world->zones.empty()) createVoid(*world);
  linkupZones(*world);
  detagLocations(*world);
  checkDoorsHaveOtherSide(*world);
  ensureStart(*world);
  logging::Printf("Finished loading {} zones.", world->zones.size());
  return world;
}

void Load() {
  World* world = LoadFrom(config::Server.DataDir).release();
  processWorld() = world;
  processSummary() = {world->zones.size(), world->LocationCount(), world->PlacedCount()};
}

Summary Loaded() {
  return processSummary();
}

attr::ThingPtr LoadedLocation(std::string_view zoneRef, std::string_view locationRef) {
  return processWorld() == nullptr ? nullptr : processWorld()->Location(zoneRef, locationRef);
}

std::string LoadedZoneOf(const attr::Thing& location) {
  const World* world = processWorld();
  if (world == nullptr) return {};
  // A player walks mostly within one zone: the zone found last on this thread is asked first.
  // The world's zone table never changes once loaded, so the pointer stays good.
  thread_local const std::string* last = nullptr;
  const auto holds = [&](const std::string& ref) {
    return world->Location(ref, location.Ref()).get() == &location;
  };
  if (last != nullptr && holds(*last)) return *last;
  for (const auto& [ref, z] : world->zones) {
    if (holds(ref)) {
      last = &ref;
      return ref;
    }
  }
  return {};
}

bool IsProblem(std::string_view message) {
  // The loader's progress lines; everything else it or the attributes log is a problem.
  static constexpr std::array<std::string_view, 6> progress{
      "Loading zones", "Searching for zones matching: ", "Loading ", "Loaded ", "Finished loading ",
      "Disabled "};
  // The steps of assembling and linking, logged as each begins.
  static constexpr std::array<std::string_view, 10> steps{"  Linking temporary store inventories",
                                                          "  Linking temporary store locations",
                                                          "  Checking exits",
                                                          "  Linking exits",
                                                          "  Copying (Inventory)",
                                                          "  Copying (Location)",
                                                          "  Closing down temporary store",
                                                          "  Linking zones",
                                                          "  Detagging locations",
                                                          "  Checking other side"};
  for (const std::string_view step : steps) {
    if (message == step) return false;
  }
  for (const std::string_view p : progress) {
    if (message.starts_with(p)) return false;
  }
  return true;
}

}  // namespace zones
