#pragma once
// Writes a large synthetic world in the zone-file format, for measuring the loader: zones of
// square grids of locations with exits both ways, links between neighbouring zones, doors,
// containers with contents, templates placed in many locations, items that reset, are
// cleaned up or act.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace bench {

struct GeneratedWorld {
  std::size_t zones = 0;
  std::size_t locations = 0;
  std::size_t records = 0;
  std::size_t placed = 0;         // Things placed, contents of containers included
  std::size_t actions = 0;        // placed in play with an action: one pending event each
  std::size_t resumedResets = 0;  // placed out of play with a time left: one event each
};

// Creates the file of zone number `z`, referred to as `prefix` and the number, and writes its
// header record, counted in `g`.
inline std::ofstream openZone(const std::filesystem::path& dataDir, std::string_view prefix,
                              std::string_view title, std::size_t z, GeneratedWorld& g) {
  const std::string zoneRef = std::string(prefix) + std::to_string(z);
  std::ofstream out(dataDir / "zones" / (zoneRef + ".kvz"));
  out << "zone: " << title << z << "\nref: " << zoneRef << "\n";
  ++g.zones;
  ++g.records;
  return out;
}

// Each zone is a `side` x `side` grid; every location holds a lamp (resets, acts) and a
// rock (cleaned up); every tenth a chest holding a gem; every twentieth a coin out of play
// with a reset resumed; every fiftieth has a door to the east.
inline GeneratedWorld GenerateWorld(const std::filesystem::path& dataDir, std::size_t zoneCount,
                                    std::size_t side) {
  GeneratedWorld g;
  std::filesystem::create_directories(dataDir / "zones");
  auto ref = [side](std::size_t x, std::size_t y) { return "L" + std::to_string(y * side + x); };
  for (std::size_t z = 0; z < zoneCount; ++z) {
    std::ofstream out = openZone(dataDir, "Z", "Generated zone ", z, g);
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

// A world shaped like one converted from an older server: `zoneCount` zones of 254 locations
// (12,700 with the default 50) in rows of 16, each location described in 300 to 1,500
// characters; per zone seven templates placed about 400 times: 134 creatures (a body,
// gender, vetoes, acting) each carrying an item, 92 items lying about (some to read, some
// cleaned up) and 20 doors, each placed on both sides. The texts are drawn from a fixed
// seed, so every run writes the same world.
inline GeneratedWorld GenerateRealWorld(const std::filesystem::path& dataDir,
                                        std::size_t zoneCount = 50) {
  constexpr std::size_t perZone = 254;
  constexpr std::size_t width = 16;
  constexpr std::string_view words[] = {
      "old",    "stone", "path",      "river", "beneath", "the",     "worn",   "wall",    "light",
      "ivy",    "moss",  "crumbling", "of",    "and",     "a",       "narrow", "village", "hill",
      "great",  "oak",   "shadow",    "north", "towards", "wind",    "cold",   "dark",    "door",
      "across", "field", "smoke",     "small", "bridge",  "between", "trees",  "gate",    "where"};
  std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
  auto next = [&seed](std::size_t below) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((seed >> 33) % below);
  };
  // Words in lines of at most 76 columns, as builders write them, of about `length` bytes.
  auto text = [&](std::size_t length) {
    std::string out;
    std::size_t column = 0;
    while (out.size() < length) {
      const std::string_view word = words[next(std::size(words))];
      if (column + word.size() + 1 > 76) {
        out += '\n';
        column = 0;
      } else if (column > 0) {
        out += ' ';
        ++column;
      }
      out += word;
      column += word.size();
    }
    return out + ".\n";
  };
  GeneratedWorld g;
  std::filesystem::create_directories(dataDir / "zones");
  auto ref = [](std::size_t n) { return "R" + std::to_string(n); };
  for (std::size_t z = 0; z < zoneCount; ++z) {
    std::ofstream out = openZone(dataDir, "Q", "Converted zone ", z, g);
    std::string doors;
    std::size_t creatures = 0;
    std::size_t items = 0;
    for (std::size_t n = 0; n < perZone; ++n) {
      const std::size_t x = n % width;
      out << "%%\nref: " << ref(n) << "\nname: A place of zone " << z << " called " << n
          << "\nexits:";
      if (n >= width) out << " N→" << ref(n - width);
      if (n + width < perZone) out << " S→" << ref(n + width);
      if (x + 1 < width && n + 1 < perZone) out << " E→" << ref(n + 1);
      if (x > 0) out << " W→" << ref(n - 1);
      out << "\n";
      if (n == 0 && z > 0) out << "zonelinks: W→Q" << z - 1 << ":" << ref(perZone - 1) << "\n";
      if (n + 1 == perZone && z + 1 < zoneCount) out << "zonelinks: E→Q" << z + 1 << ":R0\n";
      std::string inventory;
      // 134 creatures and 92 items over the zone's 254 locations.
      for (std::size_t c = creatures; c < (n + 1) * 134 / perZone; ++c) {
        inventory += c % 3 == 0 ? " WOLF" : c % 3 == 1 ? " GUARD" : " CROW";
        g.placed += 2;  // the creature and what it carries
      }
      creatures = (n + 1) * 134 / perZone;
      for (std::size_t i = items; i < (n + 1) * 92 / perZone; ++i) {
        inventory += i % 2 == 0 ? " STONE" : " NOTE";
        ++g.placed;
      }
      items = (n + 1) * 92 / perZone;
      if (!inventory.empty()) out << "inventory:" << inventory << "\n";
      if (n == 0) out << "start:\n";
      out << "\n" << text(300 + next(1201));
      ++g.locations;
      ++g.records;
      if (n % 12 == 0 && x + 1 < width && n + 1 < perZone) {
        doors += " " + ref(n);
        g.placed += 2;  // both sides
      }
    }
    g.actions += 134;
    out << "%%\nref: WOLF\nname: a grey wolf\naliases: WOLF +GREY\ngender: male\n"
           "body: HEAD TORSO LEG→4 TAIL\ninventory: BONE\n"
           "vetoes: GET→The wolf shows its teeth. You think better of it.\n"
           "      : JUNK→The wolf is not yours to throw away.\n"
           "action: after→2m jitter→2m\n"
           "onaction: $ACT sniffs the air.\n        : $ACT growls softly.\n"
           "        : $ACT circles and lies down.\n\n"
        << text(200 + next(300))
        << "%%\nref: GUARD\nname: a guard of the watch\naliases: GUARD +WATCH\n"
           "gender: male\nbody: HEAD HAND→2 TORSO LEG→2\ninventory: SWORD\n"
           "vetoes: GET→The guard is far too heavy to carry about.\n"
           "      : JUNK→The guard would object to that.\n"
           "action: after→3m jitter→2m\n"
           "onaction: SAY Move along.\n        : $ACT yawns.\n"
           "        : SAY Quiet night, so far.\n\n"
        << text(200 + next(300))
        << "%%\nref: CROW\nname: a black crow\naliases: CROW +BLACK\ngender: female\n"
           "body: HEAD TORSO WING→2 LEG→2\ninventory: FEATHER\n"
           "vetoes: GET→The crow hops out of reach.\n      : JUNK→The crow ignores you.\n"
           "action: after→1m jitter→3m\n"
           "onaction: $ACT caws.\n        : $ACT preens its feathers.\n\n"
        << text(200 + next(300))
        << "%%\nref: BONE\nname: a gnawed bone\naliases: BONE\nreset: after→10m\n\n"
        << text(100 + next(200))
        << "%%\nref: SWORD\nname: a short sword\naliases: SWORD +SHORT\nwieldable: HAND\n"
           "reset: after→15m jitter→5m\n\n"
        << text(100 + next(200))
        << "%%\nref: FEATHER\nname: a black feather\naliases: FEATHER +BLACK\n"
           "cleanup: after→10m\n\n"
        << text(50 + next(100))
        << "%%\nref: STONE\nname: a smooth stone\naliases: STONE +SMOOTH\n"
           "cleanup: after→5m jitter→1m\n\n"
        << text(100 + next(200))
        << "%%\nref: NOTE\nname: a scrap of paper\naliases: NOTE PAPER +SCRAP\n"
           "writing: "
        << text(100 + next(100)).substr(0, 60) << "\nreset: after→20m\n\n"
        << text(80 + next(100))
        << "%%\nref: DOOR\nname: a heavy door\naliases: DOOR +HEAVY\n"
           "door: exit→E reset→1m jitter→30s\n"
           "vetoes: GET→The door is fixed in its frame.\n      : JUNK→The door stays.\n"
           "location:"
        << doors << "\n\n"
        << text(150 + next(150));
    g.records += 9;
  }
  return g;
}

}  // namespace bench
