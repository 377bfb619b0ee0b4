/*
 * Finishes the world once its zones are assembled, in passes that may reach from one zone into
 * another. linkupZones, detagLocations and checkDoorsHaveOtherSide run one step per zone through
 * forEachZone, which works in parallel and writes the collected log lines at the end. Linking must
 * come before detagging, which releases the records that hold ZONELINKS, and before the doors,
 * whose far side may lie behind such a link. createVoid instead builds a tiny world by hand, and
 * ensureStart adds a start where there is none.
 */
#include "zones/link.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "attr/alias.h"
#include "attr/description.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/narrative.h"
#include "attr/start.h"
#include "attr/vetoes.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "zones/parallel.h"

namespace zones {

void createVoid(World& world) {
  auto start = attr::NewStart();
  auto name = attr::NewName("The Void");
  auto description = attr::NewDescription(
      "You are in a dark void. Around you nothing. No stars, no light, no heat and no sound.");
  attr::ThingPtr narrative = attr::Thing::New(
      {attr::NewNarrative(), attr::NewName("the void"), attr::NewAlias({"VOID"}),
       attr::NewVetoes({attr::NewVeto(
           "EXAMINE", "You try to examine the void but there is nothing to examine.")})});
  auto inventory = attr::NewInventory();
  {
    // Add comes first, then Enable puts the narrative in play; the lock covers both, as in the
    // assembly steps.
    const attr::HeldLocks lock(*inventory);
    inventory->Add(narrative);
    inventory->Enable(narrative);
  }
  attr::ThingPtr location = attr::Thing::New({start, name, description, inventory});

  zone z;
  z.ref = "ZONE_" + std::to_string(world.zones.size());
  z.name = "Unknown";
  // inRecordOrder keeps a pointer to the map's own entry, so that entry must keep its address when
  // z is moved into the world, as the nodes of a standard map do.
  z.inRecordOrder.push_back(&*z.locations.emplace("VOID", taggedThing{location, {}}).first);
  z.locationOrder.emplace_back("VOID");
  // The key here and the name added to loadOrder must match: ensureStart looks zones up with at(),
  // which throws for an unknown key.
  world.zones.emplace("VOID", std::move(z));
  world.loadOrder.emplace_back("VOID");
}

namespace {

// Runs `step` for every zone side by side, each logging into its own Deferred; the lines go
// out zone by zone afterwards.
void forEachZone(World& world, const std::function<void(const std::string&, zone&)>& step) {
  // Gathered as pointers so that item i can be picked directly. A step must leave world.zones
  // itself alone, because other zones are being worked on at the same time.
  std::vector<std::pair<const std::string*, zone*>> all;
  for (auto& [ref, z] : world.zones) all.emplace_back(&ref, &z);
  const auto logs = forEachLoggedInParallel(
      all.size(), [&](std::size_t i) { step(*all[i].first, *all[i].second); });
  for (const auto& log : logs) {
    for (const logging::Line& line : log) logging::Write(line);
  }
}

// Resolves ZONELINKS in two passes of PairList: N→CITY:GATE first gives the word N and the link
// CITY:GATE, which then splits into zone CITY and location GATE. A bad direction or a missing
// destination is logged and skipped, and the remaining links are still made.
void linkZone(const World& world, const std::string& fz, zone& z) {
  for (auto* entry : z.inRecordOrder) {
    const std::string& fl = entry->first;
    taggedThing& location = entry->second;
    const auto links = location.record.Get("ZONELINKS");
    if (!links) continue;
    for (const auto& [word, link] : recordjar::decode::PairList(*links)) {
      if (link.empty()) continue;
      has::Inventory& inventory = attr::FindInventory(*location.thing);
      has::Exits& exits = attr::FindExits(*location.thing);
      const has::DirectionResult direction = exits.NormalizeDirection(word);
      if (!direction.ok()) {
        logging::Printf("Cannot zonelink from zone: {} ref: {}, invalid direction: {}", fz, fl,
                        word);
        continue;
      }
      for (const auto& [tz, tl] : recordjar::decode::PairList(link)) {
        if (tl.empty()) continue;
        const attr::ThingPtr to = world.Location(tz, tl);
        if (to == nullptr) {
          logging::Printf("Cannot zonelink {} {} ({}), destination not found: {}:{} ", fz, fl, word,
                          tz, tl);
          continue;
        }
        has::Inventory& destination = attr::FindInventory(*to);
        // Another zone's step may be using the same destination right now, so both inventories are
        // locked, as one set.
        const attr::HeldLocks lock(inventory, destination);
        exits.Link(direction.direction, &destination);
      }
    }
  }
}

}  // namespace

void linkupZones(World& world) {
  logging::Printf("  Linking zones");
  forEachZone(world, [&world](const std::string& fz, zone& z) { linkZone(world, fz, z); });
}

// Only locations still have records by now; closeStore has already released those of the
// templates.
void detagLocations(World& world) {
  logging::Printf("  Detagging locations");
  forEachZone(world, [](const std::string&, zone& z) {
    for (auto* entry : z.inRecordOrder) entry->second.record.Release();
  });
}

namespace {

void giveDoorsOtherSides(zone& z) {
  // placeCopy notes the location once per door, so two doors in HALL list HALL twice. Sorting puts
  // equal names side by side, where unique can drop the repeats.
  std::sort(z.doorways.begin(), z.doorways.end());
  z.doorways.erase(std::unique(z.doorways.begin(), z.doorways.end()), z.doorways.end());
  for (const std::string& lr : z.doorways) {
    const auto at = z.locations.find(lr);
    if (at == z.locations.end()) continue;
    const taggedThing& location = at->second;
    has::Inventory& here = attr::FindInventory(*location.thing);
    // The doors are copied out under the lock of `here` alone, which is then let go, because each
    // door below needs its own set of locks: `here` plus whatever its exit leads to.
    std::vector<attr::ThingPtr> doors;
    {
      const attr::HeldLocks lock(here);
      for (const attr::ThingPtr& t : here.Everything()) {
        if (attr::FindDoor(*t).Found()) doors.push_back(t);
      }
    }
    has::Exits& exits = attr::FindExits(*location.thing);
    for (const attr::ThingPtr& t : doors) {
      has::Door& door = attr::FindDoor(*t);
      has::Inventory* there = exits.LeadsTo(door.Direction());
      // A door whose exit leads back into its own location has no far side to stand on.
      if (there == &here) continue;
      if (there == nullptr) {
        const attr::HeldLocks lock(here);
        door.OtherSide();  // reports the missing exit itself
        continue;
      }
      // Both locks, so that a door between two zones done side by side is made once.
      const attr::HeldLocks lock(here, *there);
      door.OtherSide();
    }
  }
}

}  // namespace

void checkDoorsHaveOtherSide(World& world) {
  logging::Printf("  Checking other side");
  forEachZone(world, [](const std::string&, zone& z) { giveDoorsOtherSides(z); });
}

void ensureStart(World& world) {
  if (attr::StartCount() > 0) return;
  // Goes by loadOrder rather than the order of the map, and passes over zones without locations.
  // If no zone has one, the world is left as it is.
  for (const std::string& zoneRef : world.loadOrder) {
    const zone& z = world.zones.at(zoneRef);
    if (z.locationOrder.empty()) continue;
    const std::string& locationRef = z.locationOrder.front();
    const attr::ThingPtr location = world.Location(zoneRef, locationRef);
    location->Add(attr::NewStart());
    logging::Printf("Warning: no start location in any zone, players will enter at {}:{}", zoneRef,
                    locationRef);
    return;
  }
}

}  // namespace zones
