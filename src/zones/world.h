#pragma once
// The loaded world: every zone of the data directory, assembled, linked to each other, its
// doors given their other sides. The server loads it once at start-up (Load); the zonecheck
// tool and tests load their own (LoadFrom).
//
// Ownership: a World owns its locations, and through their inventories everything in them.
// Destroying a World frees them all; the one Load makes lives until the process ends.
//
// Thread-safety: loading runs on one thread, before players are let in. Afterwards the
// World is only read (the zone table); the Things in it are guarded by their inventory
// locks like every other part of the world.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zones/zone.h"

namespace zones {

class World {
 public:
  World() = default;
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The kept zones by reference, and their references in the order they were loaded.
  std::map<std::string, zone> zones;
  std::vector<std::string> loadOrder;

  std::size_t LocationCount() const;
  // Every Thing inside the locations, at any depth, in play or not.
  std::size_t PlacedCount() const;
  // The location `locationRef` of zone `zoneRef`, or null.
  attr::ThingPtr Location(std::string_view zoneRef, std::string_view locationRef) const;
};

// Loads every "*.kvz" file of `dataDir`/zones, in the order of their names, as the server
// does at start-up. Problems are logged and skipped; loading always gives a world (the void
// when no zone could be kept).
std::unique_ptr<World> LoadFrom(const std::filesystem::path& dataDir);

// Loads the world from the data directory of the settings into the process-wide world,
// which stays for the life of the process, and counts it. Start-up only.
void Load();

// In the process-wide world: the location `locationRef` of zone `zoneRef` (null when none), and
// the reference of the zone that holds `location` (empty when none).
attr::ThingPtr LoadedLocation(std::string_view zoneRef, std::string_view locationRef);
std::string LoadedZoneOf(const attr::Thing& location);

// The size of a world as zonecheck's summary and MSSP tell it.
struct Summary {
  std::size_t zones = 0;
  std::size_t locations = 0;
  std::size_t placed = 0;  // Things inside the locations, at any depth
};
// The process-wide world's, counted when Load had assembled it and fixed afterwards (so read
// without locks); all zero before Load.
Summary Loaded();

// Whether a log line of the loader reports a problem in the files, rather than its progress.
bool IsProblem(std::string_view message);

}  // namespace zones
