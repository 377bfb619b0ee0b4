/*
 * Checks zone files for mistakes a builder can fix: one-way exits, locations without a way in,
 * templates never placed and doors whose other side would block the wrong way. It works on the
 * records alone and builds no Things. Constructing a linter reads the files and then resolves
 * EXITS and ZONELINKS into one table of exits per location; Findings runs the checks on those
 * tables and sorts the result. All files must be read before zones are linked, since a link may
 * lead to a file read later. Several rules here mirror the loader's and have to change together
 * with them.
 */
#include "zones/lint.h"

#include <algorithm>
#include <array>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "attr/direction.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/files.h"
#include "recordjar/recordjar.h"

namespace zones {

namespace {

// Size of the exit tables, which are indexed by attr::Direction; its values must therefore stay
// below this number.
constexpr std::size_t directions = 10;

// A location or template, by zone and reference.
struct place {
  // The defaulted comparison orders by zone and then by reference, so the order of these two
  // members matters to sorted sets of places.
  std::string zone;
  std::string ref;
  auto operator<=>(const place&) const = default;
};

// Where a finding points. `number` counts from 0 after the zone header, so the second record of a
// file with a header is number 0. `fields` is borrowed from the zone's jar and is valid only as
// long as that jar.
struct record {
  std::string file;
  std::int64_t number = 0;
  std::string ref;
  const recordjar::Record* fields = nullptr;
};

// `exits` has one slot per direction, empty when nothing leads that way. Only destinations that
// exist are stored, so the checks need not deal with broken references.
struct location {
  record at;
  std::array<std::optional<place>, directions> exits{};
  bool start = false;
};

struct zoneFiles {
  std::string file;
  recordjar::Jar jar;  // the records the entries below point into
  std::map<std::string, location> locations;
  std::map<std::string, record> templates;
};

// A file that cannot be opened gives an empty string, because inserting from its buffer adds no
// characters.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Takes off one leading mark: "!KEY" becomes "KEY". The result is a view into `ref`, so callers
// copy it before the original goes away.
std::string_view unmarked(std::string_view ref) {
  return ref.starts_with('!') ? ref.substr(1) : ref;
}

std::optional<attr::Direction> directionOf(std::string_view word) {
  const has::DirectionResult d = attr::NormalizeDirection(word);
  if (!d.ok()) return std::nullopt;
  return d.direction;
}

class linter {
 public:
  explicit linter(const std::filesystem::path& dataDir) {
    for (const std::filesystem::path& path : recordjar::JarFiles(dataDir / "zones")) read(path);
    // EXITS go in before ZONELINKS, the order in which the loader links them, so where both name
    // the same direction the ZONELINKS entry wins.
    for (auto& [zoneRef, z] : zones_) linkExits(zoneRef, z);
    for (auto& [zoneRef, z] : zones_) linkZones(z);
  }

  // Call it once: it moves the findings out. Those made while reading are already in found_, and
  // the sort by file, record and problem merges them with the rest, so the order of the checks
  // does not show.
  std::vector<LintFinding> Findings() {
    for (const auto& [zoneRef, z] : zones_) {
      for (const auto& [ref, l] : z.locations) checkExits({zoneRef, ref}, l);
    }
    checkReached();
    checkTemplates();
    std::sort(found_.begin(), found_.end(), [](const LintFinding& a, const LintFinding& b) {
      return std::tie(a.file, a.record, a.problem) < std::tie(b.file, b.record, b.problem);
    });
    return std::move(found_);
  }

 private:
  void read(const std::filesystem::path& path) {
    zoneFiles z;
    z.file = path.filename().string();
    const std::string bytes = readAll(path);
    z.jar = recordjar::Read(std::string_view(bytes), "description");
    if (z.jar.empty()) return;
    std::size_t first = 0;
    // The default reference counts only the zones kept so far: after two kept zones the next one
    // without a REF is ZONE_2. Disabled and skipped files do not use up a number.
    std::string zoneRef = "ZONE_" + std::to_string(zones_.size());
    if (z.jar.front().Get("ZONE")) {
      if (const auto ref = z.jar.front().Get("REF")) zoneRef = recordjar::decode::Keyword(*ref);
      if (const auto disabled = z.jar.front().Get("DISABLED");
          disabled && recordjar::decode::Boolean(*disabled)) {
        return;
      }
      // The header is not a location or template, so records start after it and are numbered from
      // there.
      first = 1;
    }
    for (std::size_t at = first; at < z.jar.size(); ++at) {
      const recordjar::Record& r = z.jar[at];
      const auto refField = r.Get("REF");
      if (!refField) continue;
      record entry{z.file, static_cast<std::int64_t>(at - first),
                   recordjar::decode::Keyword(*refField), &r};
      // The presence of the field decides, not its value: an empty EXITS still makes a location,
      // and any other record with a REF is a template.
      if (r.Get("EXITS") || r.Get("EXIT")) {
        location& l = z.locations[entry.ref];
        // Assigned whole, so a later record with the same reference replaces the earlier one,
        // start flag included.
        l = location{entry};
        l.start = r.Get("START").has_value();
      } else {
        z.templates[entry.ref] = entry;
        if (r.Get("START")) {
          report(
              entry, "START on a record without EXITS: it is no location, so nobody starts here",
              "give it the field EXITS (empty is enough) to make it a location, or remove START");
        }
      }
    }
    // The loader leaves out a zone without locations, templates and all: it takes no part in
    // the defaults of later zones' references, and replaces no zone of the same reference.
    if (z.locations.empty()) {
      if (!z.templates.empty()) {
        // One finding stands for the whole zone, attached to the template whose reference sorts
        // first.
        report(z.templates.begin()->second,
               "the zone has no location, so it is left out with all its templates",
               "move its templates into the zone that places them, or give it a location");
      }
      return;
    }
    // A reference used again replaces the earlier zone and moves to the end: files A, B, A leave
    // the order B, A.
    order_.erase(std::remove(order_.begin(), order_.end(), zoneRef), order_.end());
    order_.push_back(zoneRef);
    // This has to be a move. The `fields` pointers aim at records inside z.jar, and a copy would
    // leave them pointing into the jar destroyed when this method returns.
    zones_[zoneRef] = std::move(z);
  }

  // Fills the table with exits inside the zone. Words that are no direction and references to no
  // location are passed over without a finding, as the loader logs them.
  void linkExits(const std::string& zoneRef, zoneFiles& z) {
    for (auto& [ref, l] : z.locations) {
      for (const auto& [word, to] : recordjar::decode::PairList(l.at.fields->Value("EXITS"))) {
        const auto d = directionOf(word);
        if (d && z.locations.contains(to)) l.exits[*d] = place{zoneRef, to};
      }
    }
  }

  void linkZones(zoneFiles& z) {
    for (auto& [ref, l] : z.locations) {
      for (const auto& [word, link] :
           recordjar::decode::PairList(l.at.fields->Value("ZONELINKS"))) {
        const auto d = directionOf(word);
        if (!d || link.empty()) continue;
        for (const auto& [tz, tl] : recordjar::decode::PairList(link)) {
          // Checked against all zones that were kept, so a link into a disabled or skipped zone
          // leaves the slot as it was.
          if (findLocation({tz, tl}) != nullptr) l.exits[*d] = place{tz, tl};
        }
      }
    }
  }

  const location* findLocation(const place& p) const {
    const auto z = zones_.find(p.zone);
    if (z == zones_.end()) return nullptr;
    const auto l = z->second.locations.find(p.ref);
    return l == z->second.locations.end() ? nullptr : &l->second;
  }

  // How a builder names `to` from `from`'s file: its reference, and its file when that is
  // another one.
  std::string named(const place& to, const place& from) const {
    const location* l = findLocation(to);
    if (to.zone == from.zone || l == nullptr) return to.ref;
    return fmt::format("{} ({})", to.ref, l->at.file);
  }
  // The field and value that would give `from` an exit `d` to `to`.
  static std::string exitField(const place& from, attr::Direction d, const place& to) {
    // Indexed by attr::Direction, so the words must stand in the order of its values.
    static constexpr std::array<std::string_view, directions> words{"N",  "NE", "E",  "SE", "S",
                                                                    "SW", "W",  "NW", "U",  "D"};
    // With both places in zone CITY, the way north to GATE is written EXITS N→GATE; from another
    // zone it is ZONELINKS N→CITY:GATE.
    if (from.zone == to.zone) return fmt::format("EXITS {}\u2192{}", words[d], to.ref);
    return fmt::format("ZONELINKS {}\u2192{}:{}", words[d], to.zone, to.ref);
  }

  // Copies the file name and reference out of the record, so a finding outlives the jar, even one
  // dropped at the end of read.
  void report(const record& at, std::string problem, std::string fix) {
    found_.push_back({at.file, at.number, at.ref, std::move(problem), std::move(fix)});
  }

  // Any exit that returns to `from` counts as a way back, whatever its direction: north out and
  // east home is accepted here. Only the suggested fix uses the opposite direction. An exit from a
  // location to itself is ignored.
  void checkExits(const place& from, const location& l) {
    for (std::size_t d = 0; d < directions; ++d) {
      if (!l.exits[d] || *l.exits[d] == from) continue;
      const place& to = *l.exits[d];
      const location* there = findLocation(to);
      if (there == nullptr) continue;
      const bool back = std::any_of(there->exits.begin(), there->exits.end(),
                                    [&](const std::optional<place>& e) { return e && *e == from; });
      if (back) continue;
      const auto direction = static_cast<attr::Direction>(d);
      report(l.at,
             fmt::format("the exit {} leads to {}, which has no exit back: a one-way passage",
                         attr::ToName(direction), named(to, from)),
             fmt::format("give {} the field {}, unless the way is meant to be one-way",
                         named(to, from), exitField(to, attr::Return(direction), from)));
    }
  }

  // Locations reached by an exit from another location, or starts.
  void checkReached() {
    // Collected over all zones before judging any location, since the only way in may come from
    // another zone. One exit from elsewhere is enough; no path from a start is traced, so two
    // locations that lead only to each other are not reported.
    std::set<place> reached;
    bool anyStart = false;
    for (const auto& [zoneRef, z] : zones_) {
      for (const auto& [ref, l] : z.locations) {
        anyStart = anyStart || l.start;
        for (const auto& e : l.exits) {
          if (e && *e != place{zoneRef, ref}) reached.insert(*e);
        }
      }
    }
    for (const std::string& zoneRef : order_) {
      const zoneFiles& z = zones_.at(zoneRef);
      for (const auto& [ref, l] : z.locations) {
        if (l.start || reached.contains({zoneRef, ref})) continue;
        // Without any start the loader makes the first location of the first zone one.
        if (!anyStart && zoneRef == order_.front() && l.at.number == firstNumber(z)) continue;
        report(l.at, "no exit leads here and it is no start location: nobody can reach it",
               fmt::format("give a location an exit to {}, or make it a start location with "
                           "the field START",
                           ref));
      }
    }
  }

  // The map is sorted by reference, not by record, so all numbers are compared: ATTIC at 5 and
  // HALL at 2 give 2. Numbers are never negative, which lets -1 mean none seen yet; it is also the
  // result for a zone without locations.
  static std::int64_t firstNumber(const zoneFiles& z) {
    std::int64_t first = -1;
    for (const auto& [ref, l] : z.locations) {
      if (first < 0 || l.at.number < first) first = l.at.number;
    }
    return first;
  }

  // Templates held, at any depth, by a location; and every door placed in play in one.
  void checkTemplates() {
    for (const auto& [zoneRef, z] : zones_) {
      // INVENTORY names what a holder contains and LOCATION names the holder, so the two are
      // brought into one direction here. Locations and templates share the keys, and references
      // stay within the zone.
      std::map<std::string, std::set<std::string>> holds;  // holder → templates
      for (const auto& [ref, l] : z.locations) {
        for (const std::string& inside :
             recordjar::decode::KeywordList(l.at.fields->Value("INVENTORY"))) {
          holds[ref].insert(std::string(unmarked(inside)));
          // Only a door put directly into a location and in play is checked, just as placeCopy
          // notes a doorway only for those. A marked one starts out of play.
          if (!inside.starts_with('!')) checkDoor({zoneRef, ref}, std::string(unmarked(inside)), z);
        }
      }
      for (const auto& [ref, t] : z.templates) {
        for (const std::string& inside :
             recordjar::decode::KeywordList(t.fields->Value("INVENTORY"))) {
          holds[ref].insert(std::string(unmarked(inside)));
        }
        for (const std::string& at : recordjar::decode::KeywordList(t.fields->Value("LOCATION"))) {
          const std::string holder(unmarked(at));
          holds[holder].insert(ref);
          if (!at.starts_with('!') && z.locations.contains(holder)) {
            checkDoor({zoneRef, holder}, ref, z);
          }
        }
      }
      // Walks outward from the locations. If HALL holds CHEST and CHEST holds KEY, HALL leads to
      // CHEST and CHEST in turn to KEY. A template joins the queue only when first placed, so
      // templates that hold each other cannot keep the loop going; if no location leads to them,
      // they are reported.
      std::set<std::string> placed;
      std::deque<std::string> next;
      for (const auto& [ref, l] : z.locations) next.push_back(ref);
      while (!next.empty()) {
        const std::string holder = std::move(next.front());
        next.pop_front();
        const auto it = holds.find(holder);
        if (it == holds.end()) continue;
        for (const std::string& inside : it->second) {
          if (z.templates.contains(inside) && placed.insert(inside).second) next.push_back(inside);
        }
      }
      for (const auto& [ref, t] : z.templates) {
        if (placed.contains(ref)) continue;
        report(t, "the template is never placed: no location, nor anything placed, holds it",
               "name it in a location's INVENTORY, or give it a LOCATION; or remove it");
      }
    }
  }

  // A door `templ` placed in play in the location `at`.
  void checkDoor(const place& at, const std::string& templ, const zoneFiles& z) {
    const auto t = z.templates.find(templ);
    if (t == z.templates.end()) return;
    const auto door = t->second.fields->Get("DOOR");
    if (!door) return;
    // North stands in when the door names no exit or a word that is no direction.
    attr::Direction d = attr::North;
    const auto pairs = recordjar::decode::PairList(*door);
    if (const auto exit = pairs.find("EXIT"); exit != pairs.end()) {
      d = directionOf(exit->second).value_or(attr::North);
    }
    const location* here = findLocation(at);
    if (here == nullptr || !here->exits[d]) return;  // the loader reports a door with no exit
    const place& far = *here->exits[d];
    const location* there = findLocation(far);
    if (there == nullptr) return;
    const attr::Direction back = attr::Return(d);
    // The far side must lead straight back. For a door east from HALL to YARD, the west exit of
    // YARD has to be HALL; if it is PARK, the finding says the other side blocks the way west to
    // PARK, and if the slot is empty, that it blocks nothing. This is stricter than checkExits,
    // which accepts a return in any direction.
    const std::optional<place>& behind = there->exits[back];
    if (behind && *behind == at) return;
    const std::string farName = named(far, at);
    const std::string blocks =
        behind ? fmt::format("the way {} to {}", attr::ToName(back), named(*behind, at))
               : std::string("nothing");
    report(t->second,
           fmt::format("the door placed in {} blocks the exit {} to {}, which has no exit {} back "
                       "to {}: its other side there blocks {}",
                       at.ref, attr::ToName(d), farName, attr::ToName(back), at.ref, blocks),
           fmt::format("give {} the field {}, or place the door on an exit that leads straight "
                       "back",
                       farName, exitField(far, back, at)));
  }

  std::map<std::string, zoneFiles> zones_;
  std::vector<std::string> order_;  // zone references in the order their files were read
  std::vector<LintFinding> found_;
};

}  // namespace

std::vector<LintFinding> Lint(const std::filesystem::path& dataDir) {
  // Whatever the decoders would log about a value, the loader has logged already.
  logging::Deferred quiet;
  // The constructor already decodes every field it needs, so `quiet` has to exist before the
  // linter does.
  std::vector<LintFinding> found = linter(dataDir).Findings();
  static_cast<void>(quiet.Take());
  return found;
}

// Gives two lines, the finding and its fix, each with its own line break, so several texts can
// simply be joined.
std::string LintText(const LintFinding& finding) {
  return fmt::format("{} [Record {}] {}: {}\n  fix: {}\n", finding.file, finding.record,
                     finding.ref, finding.problem, finding.fix);
}

}  // namespace zones
