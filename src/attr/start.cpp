#include "attr/start.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "attr/internal/registry.h"
#include "attr/inventory.h"
#include "attr/thing.h"
#include "config/random.h"
#include "threads/mutex.h"

namespace attr {
namespace {

struct Entry {
  const Start* start;
  // The Start's Thing as a weak pointer, so that Pick can hold on to it safely whatever
  // happens to the Thing meanwhile.
  std::weak_ptr<Thing> owner;
};

struct Registry {
  threads::Mutex mu;
  std::vector<Entry> entries GUARDED_BY(mu);  // in the order the Starts were made
};

Registry& registry() {
  // Never destroyed: Starts held by statics may still leave it while the process ends.
  static Registry* const r = new Registry;
  return *r;
}

std::vector<Entry>::iterator findEntry(std::vector<Entry>& entries, const Start* start) {
  return std::find_if(entries.begin(), entries.end(),
                      [start](const Entry& e) { return e.start == start; });
}

void enter(const Start* start) {
  Registry& r = registry();
  const threads::MutexLock lock(r.mu);
  r.entries.push_back({start, {}});
}

void leave(const Start* start) {
  Registry& r = registry();
  const threads::MutexLock lock(r.mu);
  if (const auto it = findEntry(r.entries, start); it != r.entries.end()) r.entries.erase(it);
}

}  // namespace

Start& Start::Absent() {
  static Start* const absent = new Start(AbsentTag{});
  return *absent;
}

Start::Start() : Kind(false) {
  enter(this);
}

Start::Start(AbsentTag) : Kind(true) {}

Start::~Start() {
  // A Thing dropped without Free leaves no dangling entry behind.
  if (Found()) leave(this);
}

has::Inventory* Start::Pick() const {
  // The Things are held while the list is, and asked about their inventories once it is let
  // go: their locks come before the list's.
  std::vector<ThingPtr> owners;
  {
    Registry& r = registry();
    const threads::MutexLock lock(r.mu);
    owners.reserve(r.entries.size());
    for (const Entry& e : r.entries) owners.push_back(e.owner.lock());
  }
  // A START field on a record that is no location would otherwise send players nowhere.
  std::vector<has::Inventory*> inventories;
  inventories.reserve(owners.size());
  const has::Inventory* const none = &Inventory::Absent();
  for (const ThingPtr& owner : owners) {
    if (owner == nullptr) continue;
    // Told apart by address alone: a Thing freed on another thread meanwhile may take its
    // inventory with it.
    has::Inventory* inventory = &FindInventory(*owner);
    if (inventory != none) inventories.push_back(inventory);
  }
  if (inventories.empty()) return nullptr;
  return inventories[config::RandomBelow(inventories.size())];
}

has::AttributePtr Start::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return NewStart();
}

void Start::SetParent(Thing* parent) {
  if (!Found()) return;
  std::weak_ptr<Thing> owner;
  if (parent != nullptr) owner = parent->weak_from_this();
  Attribute::SetParent(parent);
  Registry& r = registry();
  const threads::MutexLock lock(r.mu);
  // A freed Start is no longer listed and stays out.
  const auto it = findEntry(r.entries, this);
  if (it != r.entries.end()) it->owner = std::move(owner);
}

text::tree::Node* Start::Dump(text::tree::Node* node) const {
  return node->Append("{} {}", fmt::ptr(this), TypeName());
}

void Start::Free() {
  if (!Found()) return;
  leave(this);
  Attribute::Free();
}

has::MarshaledField Start::Marshal() const {
  if (!Found()) return {};
  return {"start", ""};
}

has::AttributePtr Start::Unmarshal(std::string_view /*data*/) const {
  return NewStart();
}

std::shared_ptr<Start> NewStart() {
  return std::make_shared<Start>();
}

std::size_t StartCount() {
  Registry& r = registry();
  const threads::MutexLock lock(r.mu);
  return r.entries.size();
}

has::Start& FindStart(const Thing& thing) {
  return thing.FindAttr<has::Start>(Start::Absent());
}

void RegisterStartKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  std::call_once(once, [] { internal::AddMarshaler(Start::Absent(), {"start"}); });
}

}  // namespace attr
