#pragma once
// One zone file on its way into the world, and the steps that turn it into linked locations
// with their contents. Used by the loader (load.cpp) and its tests; nothing else needs it.
//
// Thread-safety: a zone is built and assembled by the one thread that loads the world. The
// steps still take the inventory locks around every change, since events queued while
// placing copies may fire on other threads once their delay has passed.

#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "attr/inventory.h"
#include "attr/thing.h"
#include "recordjar/record.h"

namespace zones {

// A Thing with the record it was read from, so that linking can read the record's
// references once every Thing of the zone exists.
struct taggedThing {
  attr::ThingPtr thing;
  recordjar::Record record;
};

using thingMap = std::unordered_map<std::string, taggedThing>;

struct zone {
  std::string ref;   // what other zones' links name it by
  std::string name;  // for the log
  thingMap locations;
  std::vector<std::string> locationOrder;  // location references in record order
  // The same locations themselves, in record order, which is the order their Things were
  // made in memory: the steps walk them so, not in the hash order of `locations`, which
  // would jump about the zone's memory at every step. The entries of `locations` stay put
  // while it grows or is moved.
  std::vector<thingMap::value_type*> inRecordOrder;
  thingMap store;  // the templates; empty once assembled
  // The locations a door was placed in play in, so that giving doors their other sides
  // need not search every Thing of every location; in no particular order, maybe repeated.
  std::vector<std::string> doorways;

  bool Empty() const { return locations.empty() && store.empty(); }
};

// Reads and assembles the zone file at `path`; `defaultRef` names a zone whose header gives
// no reference (or that has no header). Every problem is logged; the zone comes back empty
// when the whole file is unusable (unreadable, empty, disabled). Zones of different files
// may be loaded at the same time on different threads.
zone loadZone(const std::filesystem::path& path, const std::string& defaultRef);

// Links the zone's own references and places copies of its templates, then frees the
// templates (the seven steps, each logged as it starts).
void assemble(zone& z);

// Whether `t` is `p`, or holds `p` at any depth.
bool isParent(const attr::Thing& p, const attr::Thing& t);

// The deepest nesting of containers the loader builds is attr::maxNesting: deeper chains in a
// file are refused, since copying and freeing walk them recursively.
using attr::maxNesting;

}  // namespace zones
