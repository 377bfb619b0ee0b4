// The seven steps that turn a zone's records into linked locations with their contents.
// Containers are filled with templates before any template is copied, so that a deep copy
// of a container carries copies of its contents; exits are linked before anything is placed.

#include <algorithm>
#include <string>
#include <string_view>

#include "attr/action.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/reset.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "zones/zone.h"

namespace zones {

namespace {

const taggedThing* find(const thingMap& map, const std::string& ref) {
  auto it = map.find(ref);
  return it == map.end() ? nullptr : &it->second;
}

// The Thing whose inventory holds `t`, or null.
const attr::Thing* holderOf(const attr::Thing& t) {
  has::Inventory* where = attr::FindLocate(t).Where();
  return where == nullptr ? nullptr : where->Parent();
}

// How many containers hold `t`, counting up to the loader's limit.
std::size_t depthOf(const attr::Thing& t) {
  std::size_t depth = 0;
  for (const attr::Thing* at = holderOf(t); at != nullptr && depth <= maxNesting;
       at = holderOf(*at)) {
    ++depth;
  }
  return depth;
}

// The levels of `t` and the containers inside it: 1 for a Thing that holds nothing.
std::size_t heightOf(const attr::Thing& t, std::size_t limit = maxNesting + 1) {
  if (limit == 0) return 1;
  std::size_t inner = 0;
  has::Inventory& inventory = attr::FindInventory(t);
  for (const attr::ThingPtr& inside : inventory.Everything()) {
    inner = std::max(inner, heightOf(*inside, limit - 1));
  }
  return 1 + inner;
}

// Whether putting `inner` into `outer` keeps the nesting within the limit; logs when not.
bool nestingAllowed(const attr::Thing& inner, const attr::Thing& outer, const std::string& innerRef,
                    const std::string& outerRef) {
  if (depthOf(outer) + 1 + heightOf(inner) <= maxNesting) return true;
  logging::Printf("Inventory reference too deep: cannot put {} into {}", innerRef, outerRef);
  return false;
}

void putTemplate(const attr::ThingPtr& inner, const attr::Thing& outer) {
  has::Inventory& inventory = attr::FindInventory(outer);
  const attr::HeldLocks lock(inventory);
  inventory.Add(inner);
  inventory.Enable(inner);
}

// Step 1: templates listed in another template's INVENTORY go into it.
void linkStoreInventories(zone& z) {
  logging::Printf("  Linking temporary store inventories");
  for (auto& [s, container] : z.store) {
    for (const std::string& r :
         recordjar::decode::KeywordList(container.record.Value("INVENTORY"))) {
      if (const taggedThing* content = find(z.store, r)) {
        if (s == r || isParent(*container.thing, *content->thing)) {
          logging::Printf("Recursive Inventory reference: cannot put {} into {}", r, s);
          continue;
        }
        if (!nestingAllowed(*content->thing, *container.thing, r, s)) continue;
        putTemplate(content->thing, *container.thing);
      } else if (find(z.locations, r) == nullptr) {
        logging::Printf("Invalid Inventory reference: ref not found {}", r);
      }
    }
  }
}

// Step 2: templates whose LOCATION names another template go into it.
void linkStoreLocations(zone& z) {
  logging::Printf("  Linking temporary store locations");
  for (auto& [s, content] : z.store) {
    for (const std::string& r : recordjar::decode::KeywordList(content.record.Value("LOCATION"))) {
      if (const taggedThing* container = find(z.store, r)) {
        if (r == s || isParent(*container->thing, *content.thing)) {
          logging::Printf("Recursive Location reference: cannot put {} into {}", s, r);
          continue;
        }
        if (!attr::FindInventory(*container->thing).Found()) {
          container->thing->Add(attr::NewInventory());
        }
        if (!nestingAllowed(*content.thing, *container->thing, s, r)) continue;
        putTemplate(content.thing, *container->thing);
        continue;
      }
      // A location, placed in step 6; marked "!" it is placed there out of play.
      const std::string_view location = std::string_view(r).starts_with('!')
                                            ? std::string_view(r).substr(1)
                                            : std::string_view(r);
      if (find(z.locations, std::string(location)) == nullptr) {
        logging::Printf("Invalid Location reference, ref not found {}", r);
      }
    }
  }
}

// Step 3: every location has an inventory from now on.
void checkExits(zone& z) {
  logging::Printf("  Checking exits");
  for (auto* entry : z.inRecordOrder) {
    taggedThing& location = entry->second;
    if (!attr::FindInventory(*location.thing).Found()) location.thing->Add(attr::NewInventory());
  }
}

// Step 4: EXITS lead to locations of the same zone, one way each.
void linkExits(zone& z) {
  logging::Printf("  Linking exits");
  for (auto* entry : z.inRecordOrder) {
    const std::string& lr = entry->first;
    taggedThing& location = entry->second;
    has::Exits& exits = attr::FindExits(*location.thing);
    for (const auto& [word, e] : recordjar::decode::PairList(location.record.Value("EXITS"))) {
      if (word.empty()) continue;
      const has::DirectionResult direction = exits.NormalizeDirection(word);
      if (!direction.ok()) {
        logging::Printf("Location {}: invalid direction ignored {}", lr, word);
        continue;
      }
      if (const taggedThing* to = find(z.locations, e)) {
        exits.Link(direction.direction, &attr::FindInventory(*to->thing));
        continue;
      }
      logging::Printf("Location {}: cannot link {} exit to missing ref {}", lr,
                      attr::ToName(direction.direction), e);
    }
  }
}

// Places a deep copy of `templ` in `inventory` (locked by the caller): out of play with its
// reset resumed when marked "!", else in play with its action started. A door placed in
// play marks `location` as a doorway of `z`.
void placeCopy(zone& z, const std::string& location, const attr::Thing& templ,
               has::Inventory& inventory, bool outOfPlay) {
  const attr::ThingPtr copy = templ.DeepCopy();
  inventory.Add(copy);
  copy->SetOrigins();
  copy->LoadHooks();
  if (outOfPlay) {
    attr::FindReset(*copy).Resume();
    return;
  }
  inventory.Enable(copy);
  attr::FindAction(*copy).Schedule();
  if (attr::FindDoor(templ).Found()) z.doorways.push_back(location);
}

// A reference with its "!" mark taken off, and whether it had one.
std::pair<std::string, bool> unmark(const std::string& ref) {
  if (ref.starts_with('!')) return {ref.substr(1), true};
  return {ref, false};
}

// Step 5: each location's INVENTORY.
void copyInventories(zone& z) {
  logging::Printf("  Copying (Inventory)");
  for (auto* entry : z.inRecordOrder) {
    const std::string& lr = entry->first;
    taggedThing& location = entry->second;
    has::Inventory& inventory = attr::FindInventory(*location.thing);
    const attr::HeldLocks lock(inventory);
    for (const std::string& marked :
         recordjar::decode::KeywordList(location.record.Value("INVENTORY"))) {
      const auto [ref, outOfPlay] = unmark(marked);
      if (const taggedThing* templ = find(z.store, ref)) {
        placeCopy(z, lr, *templ->thing, inventory, outOfPlay);
      } else {
        logging::Printf("Invalid Inventory reference: ref not found {}", ref);
      }
    }
  }
}

// Step 6: each template's LOCATION naming a location.
void copyLocations(zone& z) {
  logging::Printf("  Copying (Location)");
  for (auto& [s, templ] : z.store) {
    for (const std::string& marked :
         recordjar::decode::KeywordList(templ.record.Value("LOCATION"))) {
      const auto [ref, outOfPlay] = unmark(marked);
      if (const taggedThing* location = find(z.locations, ref)) {
        has::Inventory& inventory = attr::FindInventory(*location->thing);
        const attr::HeldLocks lock(inventory);
        placeCopy(z, ref, *templ.thing, inventory, outOfPlay);
      } else if (find(z.store, ref) == nullptr) {
        logging::Printf("Invalid Inventory reference: ref not found {}", ref);
      }
    }
  }
}

// Step 7: the templates go; only their copies stay.
void closeStore(zone& z) {
  logging::Printf("  Closing down temporary store");
  for (auto& [ref, templ] : z.store) {
    templ.record.Release();
    templ.thing->Free();
  }
  z.store.clear();
}

}  // namespace

namespace {

// Whether walking up from `from` through the Things that hold it meets `target`.
bool reaches(const attr::Thing& from, const attr::Thing* target) {
  std::size_t steps = 0;
  for (const attr::Thing* at = &from; at != nullptr && steps <= maxNesting + 1;
       at = holderOf(*at), ++steps) {
    if (at == target) return true;
  }
  return false;
}

}  // namespace

bool isParent(const attr::Thing& p, const attr::Thing& t) {
  if (reaches(p, &t)) return true;
  for (const attr::ThingPtr& inside : attr::FindInventory(t).Everything()) {
    if (reaches(p, inside.get())) return true;
  }
  return false;
}

void assemble(zone& z) {
  linkStoreInventories(z);
  linkStoreLocations(z);
  checkExits(z);
  linkExits(z);
  copyInventories(z);
  copyLocations(z);
  closeStore(z);
}

}  // namespace zones
