#pragma once
// What zonecheck --lint reports: what loads without a complaint from the loader but is
// probably a mistake of the world builder. It reads the zone files itself, the way the
// loader does, and never logs: the loader's own lines stay as they are.
//
//   - a door whose far location has no exit leading straight back: its other side is made
//     facing back all the same, so it blocks nothing there, or the way to a third location;
//   - an exit whose destination has no exit back at all: a one-way passage;
//   - a location no exit leads to that is no start location: nobody can ever get there;
//   - a template never placed: no location, and no placed template, holds it.
//
// Thread-safety: none needed; Lint only reads files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zones {

struct LintFinding {
  std::string file;     // the zone file's name
  std::int64_t record;  // the record's number, counted as the loader counts in its lines
  std::string ref;      // the record's reference
  std::string problem;  // what is probably wrong, one line
  std::string fix;      // how to mend it, one line
};

// The findings for the zone files of `dataDir`/zones, by file and record.
std::vector<LintFinding> Lint(const std::filesystem::path& dataDir);

// The finding as zonecheck prints it: "FILE [Record N] REF: PROBLEM", then "  fix: FIX".
std::string LintText(const LintFinding& finding);

}  // namespace zones
