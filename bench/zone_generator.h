#pragma once
// Writes a large synthetic world in the zone-file format, for measuring the loader: zones of
// square grids of locations with exits both ways, links between neighbouring zones, doors,
// containers with contents, templates placed in many locations, items that reset, are
// cleaned up or act.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench {

struct GeneratedWorld {
  std::size_t zones = 0;
  std::size_t locations = 0;
  std::size_t records = 0;
  std::size_t placed = 0;         // Things placed, contents of containers included
  std::size_t actions = 0;        // placed in play with an action: one pending event each
  std::size_t resumedResets = 0;  // placed out of play with a time left: one event each
};

// Each zone is a `side` x `side` grid; every location holds a lamp (resets, acts) and a
// rock (cleaned up); every tenth a chest holding a gem; every twentieth a coin out of play
// with a reset resumed; every fiftieth has a door to the east.
inline GeneratedWorld GenerateWorld(const std::filesystem::path& dataDir, std::size_t zoneCount,
                                    std::size_t side) {
  GeneratedWorld g;
  std::filesystem::create_directories(dataDir / "zones");
  auto ref = [side](std::size_t x, std::size_t y) { return "L" + std::to_string(y * side + x); };
  for (std::size_t z = 0; z < zoneCount; ++z) {
    const std::string zoneRef = "Z" + std::to_string(z);
    std::ofstream out(dataDir / "zones" / (zoneRef + ".kvz"));
    out << "zone: Generated zone " << z << "\nref: " << zoneRef << "\n";
    ++g.zones;
    ++g.records;
    std::string doors;
    for (std::size_t y = 0; y < side; ++y) {
      for (std::size_t x = 0; x < side; ++x) {
        const std::size_t n = y * side + x;
        out << "%%\nref: " << ref(x, y) << "\nname: Field " << n << "\nexits:";
        if (y > 0) out << " N→" << ref(x, y - 1);
        if (y + 1 < side) out << " S→" << ref(x, y + 1);
        if (x + 1 < side) out << " E→" << ref(x + 1, y);
        if (x > 0) out << " W→" << ref(x - 1, y);
        out << "\n";
        // The zones form a row: the east edge leads on to the next zone, and back.
        if (x + 1 == side && z + 1 < zoneCount) {
          out << "zonelinks: E→Z" << z + 1 << ":" << ref(0, y) << "\n";
        }
        if (x == 0 && z > 0) out << "zonelinks: W→Z" << z - 1 << ":" << ref(side - 1, y) << "\n";
        out << "inventory: LAMP ROCK";
        g.placed += 2;
        ++g.actions;
        if (n % 10 == 0) {
          out << " CHEST";
          g.placed += 2;
        }
        if (n % 20 == 0) {
          out << " !COIN";
          ++g.placed;
          ++g.resumedResets;
        }
        if (n == 0) out << "\nstart:";
        out << "\n\nOpen grassland, with a track running through it.\n";
        ++g.locations;
        ++g.records;
        if (n % 50 == 0 && x + 1 < side) {
          doors += " " + ref(x, y);
          g.placed += 2;  // both sides
        }
      }
    }
    out << "%%\nref: LAMP\nname: a brass lamp\naliases: LAMP\nreset: after→1h jitter→10m\n"
           "action: after→5m jitter→5m\nonaction: $ACT flickers.\n\nAn old brass lamp.\n"
           "%%\nref: ROCK\nname: a rock\naliases: ROCK\ncleanup: after→10m\n\nA grey rock.\n"
           "%%\nref: CHEST\nname: a chest\naliases: CHEST\ninventory: GEM\n\nA wooden chest.\n"
           "%%\nref: GEM\nname: a gem\naliases: GEM\nreset: after→30m\n\nA green gem.\n"
           "%%\nref: COIN\nname: a coin\naliases: COIN\nreset: after→1h due_in→20m\n\nA coin.\n"
           "%%\nref: GATE\nname: a gate\naliases: GATE\ndoor: exit→E reset→1m\nlocation:"
        << doors << "\n\nA wooden gate.\n";
    g.records += 6;
  }
  return g;
}

}  // namespace bench
