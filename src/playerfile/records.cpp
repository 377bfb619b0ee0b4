#include "playerfile/records.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/player.h"
#include "attr/start.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"

namespace playerfile {
namespace {

// Appends the records of what `inventory` holds: in play first, then out of play, each
// followed by what it holds in turn. A Thing that is not collectable stays out, with all it
// holds.
void appendContents(recordjar::Jar& jar, const has::Inventory& inventory, std::size_t depth) {
  if (!inventory.Found() || depth > attr::maxNesting) return;
  for (const auto& list : {inventory.Contents(), inventory.Disabled()}) {
    for (const attr::ThingPtr& t : list) {
      if (!t->Collectable()) continue;
      jar.push_back(t->Marshal());
      appendContents(jar, attr::FindInventory(*t), depth + 1);
    }
  }
}

// Cuts every inventory field down to the references that have a record in `jar`.
void fixInventory(recordjar::Jar& jar) {
  std::set<std::string, std::less<>> refs;
  for (const recordjar::Record& r : jar) {
    if (const auto ref = r.Get("ref")) refs.emplace(*ref);
  }
  for (recordjar::Record& r : jar) {
    const auto field = r.Get("inventory");
    if (!field) continue;
    std::vector<std::string> kept;
    for (std::string& ref : recordjar::decode::KeywordList(*field)) {
      const std::string_view bare = std::string_view(ref).substr(ref.starts_with('!') ? 1 : 0);
      if (refs.contains(bare)) kept.push_back(std::move(ref));
    }
    r.Set("inventory", recordjar::encode::KeywordList(kept));
  }
}

// How deep inside containers `t` sits, and how many levels `t` holds: their sum may not pass
// the deepest nesting a file may give.
std::size_t depthOf(const attr::Thing& t) {
  std::size_t depth = 0;
  for (const attr::Thing* at = &t; at != nullptr && depth <= attr::maxNesting; ++depth) {
    has::Inventory* where = attr::FindLocate(*at).Where();
    at = where == nullptr ? nullptr : where->Parent();
  }
  return depth;
}

std::size_t heightOf(const attr::Thing& t, std::size_t limit) {
  if (limit == 0) return 1;
  std::size_t inner = 0;
  const has::Inventory& inventory = attr::FindInventory(t);
  for (const auto& list : {inventory.Everything(), inventory.Disabled()}) {
    for (const attr::ThingPtr& inside : list) {
      inner = std::max(inner, heightOf(*inside, limit - 1));
    }
  }
  return 1 + inner;
}

// Whether `inner` lies (at any depth) inside `outer`, or is it.
bool holds(const attr::Thing& inner, const attr::Thing& outer) {
  std::size_t steps = 0;
  for (const attr::Thing* at = &outer; at != nullptr && steps <= attr::maxNesting + 1; ++steps) {
    if (at == &inner) return true;
    has::Inventory* where = attr::FindLocate(*at).Where();
    at = where == nullptr ? nullptr : where->Parent();
  }
  return false;
}

// Puts the Things the record's INVENTORY field names into `container`, skipping what would
// break the tree: a reference to no record, a Thing already placed, the player itself, the
// container or anything holding it, or a nesting deeper than a file may give.
void fillInventory(std::int64_t number, const recordjar::Record& record, attr::Thing& container,
                   const std::map<std::string, attr::ThingPtr, std::less<>>& byRef,
                   const attr::Thing& player) {
  has::Inventory& inventory = attr::FindInventory(container);
  if (!inventory.Found()) return;
  const attr::HeldLocks lock(inventory);
  for (const std::string& entry : recordjar::decode::KeywordList(record.Value("INVENTORY"))) {
    const bool outOfPlay = entry.starts_with('!');
    const std::string_view ref = std::string_view(entry).substr(outOfPlay ? 1 : 0);
    const auto found = byRef.find(ref);
    if (found == byRef.end()) {
      logging::Printf("[Record: {}] Inventory reference not found: {}", number, ref);
      continue;
    }
    const attr::ThingPtr& inside = found->second;
    if (inside.get() == &player || attr::FindLocate(*inside).Where() != nullptr ||
        holds(*inside, container)) {
      logging::Printf("[Record: {}] Inventory reference skipped, already placed: {}", number, ref);
      continue;
    }
    // The player stands in a location, one level more than the file shows.
    if (1 + depthOf(container) + heightOf(*inside, attr::maxNesting + 1) > attr::maxNesting) {
      logging::Printf("[Record: {}] Inventory reference too deep: {}", number, ref);
      continue;
    }
    inventory.Add(inside);
    if (!outOfPlay) inventory.Enable(inside);
  }
}

// Aliases, health, a body and an inventory for a player saved before they existed (or whose
// file lost them).
void upgrade(attr::Thing& player) {
  const auto alias = player.FindAttrRef<has::Alias>();
  if (alias == nullptr || !alias->HasAlias("PLAYER")) {
    std::vector<std::string> words =
        alias == nullptr ? std::vector<std::string>{} : alias->Aliases();
    if (alias != nullptr) {
      for (const std::string& qualifier : alias->Qualifiers()) words.push_back("+" + qualifier);
    }
    words.emplace_back("PLAYER");
    if (alias != nullptr) player.Remove({alias->Base()});
    player.Add(attr::NewAlias(words));
  }
  if (!player.HasAttr<has::Health>()) {
    player.Add(attr::NewHealth());
  }
  if (!player.HasAttr<has::Body>()) player.Add(attr::NewPlayerBody());
  // A player who could never carry anything is of no use: a damaged file lost the field.
  if (!player.HasAttr<has::Inventory>()) player.Add(attr::NewInventory());
}

}  // namespace

recordjar::Jar RecordsOf(attr::Thing& player) {
  const has::Player& attribute = attr::FindPlayer(player);
  if (!attribute.Found()) return {};
  player.SaveHooks();
  recordjar::Jar jar;
  jar.push_back(attribute.AccountRecord().Marshal());
  jar.push_back(player.Marshal());
  appendContents(jar, attr::FindInventory(player), 1);
  fixInventory(jar);
  return jar;
}

attr::ThingPtr AssemblePlayer(const recordjar::Jar& records, std::size_t first) {
  if (first >= records.size()) return nullptr;
  std::vector<attr::ThingPtr> made;
  std::map<std::string, attr::ThingPtr, std::less<>> byRef;
  made.reserve(records.size() - first);
  for (std::size_t i = first; i < records.size(); ++i) {
    const auto number = static_cast<std::int64_t>(i - first + 1);
    attr::ThingPtr t = attr::Thing::New();
    t->NotUnique();
    t->Unmarshal(number, records[i]);
    // A player and what it carries are never where players enter the game: a Start would
    // send them into this player's inventory.
    while (const auto start = t->FindAttrRef<has::Start>()) {
      logging::Printf("[Record: {}] Start field ignored", number);
      t->Remove({start->Base()});
      start->Free();
    }
    byRef[recordjar::decode::Keyword(records[i].Value("REF"))] = t;
    made.push_back(std::move(t));
  }
  const attr::Thing& playerTemplate = *made.front();
  for (std::size_t i = first; i < records.size(); ++i) {
    const auto found = byRef.find(recordjar::decode::Keyword(records[i].Value("REF")));
    // A later record with the same reference took its place: its own INVENTORY counts.
    if (found == byRef.end() || found->second != made[i - first]) continue;
    fillInventory(static_cast<std::int64_t>(i - first + 1), records[i], *found->second, byRef,
                  playerTemplate);
  }

  attr::ThingPtr player = made.front()->DeepCopy();
  player->SetOrigins();
  player->LoadHooks();
  for (const attr::ThingPtr& t : made) t->Free();
  upgrade(*player);
  return player;
}

}  // namespace playerfile
