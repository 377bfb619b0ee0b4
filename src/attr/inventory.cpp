/*
 * Keeps Things in play and out of play and moves them between those states and between
 * inventories. A Thing enters through Add, which puts it out of play; Enable then files it under
 * players, contents or narratives by its attributes, Disable takes it back, and Remove lets go of
 * a Thing only once it is disabled. Add, Move, Remove and Free keep each Thing's Locate in step
 * with the lists, and the walks outward (Carried, OutermostRef) follow those Locates from
 * inventory to owner to enclosing inventory. Lists grow at the front, so searches and listings run
 * from the back to meet the oldest entry first.
 */
#include "attr/inventory.h"

#include <fmt/format.h>

#include <mutex>

#include "attr/alias.h"
#include "attr/internal/registry.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/narrative.h"
#include "attr/thing.h"
#include "config/config.h"
#include "has/player.h"
#include "recordjar/encode/encoder.h"

namespace attr {
namespace {

constexpr std::string_view listTypeName = "attr::list";

}  // namespace

Inventory& Inventory::Absent() {
  // Allocated once and never deleted, so references to it stay good even while other statics are
  // destroyed at exit.
  static Inventory* const absent = new Inventory(AbsentTag{});
  return *absent;
}

Inventory::Inventory() : Kind(false) {}

// The absent object takes no lock identifier, so the first real inventory gets 0.
Inventory::Inventory(AbsentTag) : Kind(true), brl_(internal::BRL::Unused{}) {}

// Compares pointers, not names or UIDs, in a linear scan.
bool Inventory::moveEntry(const ThingPtr& thing, Entries& from, Entries& to) {
  for (auto it = from.begin(); it != from.end(); ++it) {
    if (*it != thing) continue;
    from.moveTo(it, to);
    // Return at once: after the move the iterator belongs to the other list, and stepping it would
    // walk that one instead.
    return true;
  }
  return false;
}

void Inventory::appendOldestFirst(const Entries& list, std::vector<ThingPtr>& out) {
  out.insert(out.end(), list.rbegin(), list.rend());
}

// With two matching Things the one that has been in the list longer wins, so a later arrival does
// not change what an alias refers to.
ThingPtr Inventory::searchAlias(const Entries& list, std::string_view alias) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (FindAlias(**it).HasAlias(alias)) return *it;
  }
  return nullptr;
}

// No list is searched first, so the Thing must not still be held by this or another inventory. It
// stays out of play, unseen by Search and List, until Enable is called.
void Inventory::Add(const ThingPtr& thing) {
  if (!Found() || thing == nullptr) return;
  disabled_.push_front(thing);
  // A Thing that has been placed before keeps its Locate, and with it its origin; a new one is
  // attached only on the first placing.
  has::Locate& locate = FindLocate(*thing);
  if (locate.Found()) {
    locate.SetWhere(this);
    return;
  }
  thing->Add(NewLocate(this));
}

// Walks outward until an owner is a player. For a purse in a bag held by a player the owners met
// are purse, bag, player, and the answer is true; a player's own inventory answers true on the
// first step. A location has no Locate, so the absent one answers nullptr and the walk ends with
// false.
bool Inventory::Carried() const {
  const has::Inventory* at = this;
  for (std::size_t depth = 0; at != nullptr && depth <= maxNesting; ++depth) {
    const Thing* owner = at->Parent();
    if (owner == nullptr) return false;
    if (owner->HasAttr<has::Player>()) return true;
    at = FindLocate(*owner).Where();
  }
  return false;
}

std::vector<ThingPtr> Inventory::Contents() const {
  std::vector<ThingPtr> out;
  out.reserve(contents_.size());
  appendOldestFirst(contents_, out);
  return out;
}

bool Inventory::Crowded() const {
  // Strictly more than the limit: with a CrowdSize of 10, ten players are not a crowd and eleven
  // are. The cast keeps the comparison signed.
  return static_cast<std::int64_t>(players_.size()) > config::Inventory.CrowdSize;
}

// The Thing's attributes choose one list, tested in the same order as in Enable, and only that
// list is searched. A Thing that is not there is left where it is. The empty checks merely spare
// an attribute lookup that could lead to no move.
void Inventory::Disable(const ThingPtr& thing) {
  if (!Found() || thing == nullptr) return;
  if (!players_.empty() && thing->HasAttr<has::Player>()) {
    moveEntry(thing, players_, disabled_);
    return;
  }
  if (!narratives_.empty() && FindNarrative(*thing).Found()) {
    moveEntry(thing, narratives_, disabled_);
    return;
  }
  moveEntry(thing, contents_, disabled_);
}

std::vector<ThingPtr> Inventory::Disabled() const {
  std::vector<ThingPtr> out;
  out.reserve(disabled_.size());
  appendOldestFirst(disabled_, out);
  return out;
}

// Narratives and disabled Things do not count, which matches what List shows.
bool Inventory::Empty() const {
  return players_.empty() && contents_.empty();
}

// Player is tested before Narrative, so a Thing with both goes among the players. Nothing happens
// unless the Thing is in the disabled list, so enabling twice is harmless.
void Inventory::Enable(const ThingPtr& thing) {
  if (!Found() || thing == nullptr) return;
  if (thing->HasAttr<has::Player>()) {
    moveEntry(thing, disabled_, players_);
    return;
  }
  if (FindNarrative(*thing).Found()) {
    moveEntry(thing, disabled_, narratives_);
    return;
  }
  moveEntry(thing, disabled_, contents_);
}

std::vector<ThingPtr> Inventory::Everything() const {
  std::vector<ThingPtr> out;
  out.reserve(players_.size() + contents_.size() + narratives_.size());
  appendOldestFirst(players_, out);
  appendOldestFirst(contents_, out);
  appendOldestFirst(narratives_, out);
  return out;
}

// One item gives "It contains a ball." on a single line; two or more give "It contains:" with each
// name on its own line, indented by two spaces and without a full stop. Players come before
// contents, and narratives are left out.
std::string Inventory::List() const {
  if (!Found()) return {};
  const std::size_t n = players_.size() + contents_.size();
  if (n == 0) {
    // Scenery says nothing about being empty.
    const Thing* owner = Parent();
    if (owner != nullptr && FindNarrative(*owner).Found()) return {};
    return "It is empty.";
  }
  std::string text;
  text.reserve(1024);
  text += n == 1 ? "It contains " : "It contains:\n  ";
  bool first = true;
  for (const Entries* list : {&players_, &contents_}) {
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      if (!first) text += "\n  ";
      first = false;
      text += FindName(**it).NameText("Something");
    }
  }
  if (n == 1) text += '.';
  return text;
}

// The inventory locks are taken in sets chosen at run time (attr::HeldLocks), which the
// thread-safety analysis cannot follow; what they guard is documented in has/inventory.h.
void Inventory::Lock() NO_THREAD_SAFETY_ANALYSIS {
  if (Found()) brl_.Lock();
}

std::uint64_t Inventory::LockID() const {
  return brl_.LockID();
}

void Inventory::Unlock() NO_THREAD_SAFETY_ANALYSIS {
  if (Found()) brl_.Unlock();
}

// Tries the lists in turn and stops at the first that holds the Thing, which lands in the same
// list of the target: a disabled Thing stays disabled. The Locate changes only after a real move,
// so a Thing that was not here keeps its where.
void Inventory::Move(const ThingPtr& thing, has::Inventory& to) {
  if (!Found() || thing == nullptr || &to == static_cast<has::Inventory*>(this)) return;
  auto* target = dynamic_cast<Inventory*>(&to);
  if (target == nullptr || !target->Found()) return;
  const bool moved = moveEntry(thing, players_, target->players_) ||
                     moveEntry(thing, contents_, target->contents_) ||
                     moveEntry(thing, disabled_, target->disabled_) ||
                     moveEntry(thing, narratives_, target->narratives_);
  if (moved) FindLocate(*thing).SetWhere(target);
}

std::vector<ThingPtr> Inventory::Narratives() const {
  std::vector<ThingPtr> out;
  out.reserve(narratives_.size());
  appendOldestFirst(narratives_, out);
  return out;
}

bool Inventory::Occupied() const {
  return !players_.empty();
}

has::Inventory& Inventory::Outermost() {
  // The caller's locks keep the answer alive; the walk itself must not depend on them.
  return *OutermostRef(Share()).inventory;
}

// For a purse in a bag in a room the walk passes the purse's and the bag's inventories and ends at
// the room's, whose owner offers Exits but no Locate, so location is true.
OuterInventory OutermostRef(has::InventoryPtr from) {
  has::InventoryPtr at = std::move(from);
  for (std::size_t depth = 0; at != nullptr && depth <= maxNesting; ++depth) {
    const Attribute* base = at->Base();
    // No attribute base, or below no owner any more: the walk ends with the inventory reached so
    // far, reported as not a location.
    if (base == nullptr) break;
    // Most walks end at a location, which has no Locate: the offers tell without holding it.
    const has::Capabilities offers = base->ParentOffers();
    const bool location = (offers & has::Bit(has::Capability::Exits)) != 0;
    if ((offers & has::Bit(has::Capability::Locate)) == 0) return {std::move(at), location};
    // Owner, Locate and the next inventory are each held before `at` is replaced. Letting go of
    // `at` sooner could free the attribute that `base` points to.
    const ThingPtr owner = base->SharedParent();
    if (owner == nullptr) break;
    const std::shared_ptr<has::Locate> locate = owner->FindAttrRef<has::Locate>();
    has::InventoryPtr next = locate == nullptr ? nullptr : locate->WhereRef();
    if (next == nullptr || !next->Found()) return {std::move(at), location};
    at = std::move(next);
  }
  // Also reached when the nesting limit is passed, where the inventory returned is merely the last
  // one visited.
  return {std::move(at), false};
}

has::InventoryPtr Inventory::Share() {
  // The lock yields null when no shared_ptr owns this object, as with the absent one; the base
  // class then answers.
  if (std::shared_ptr<Inventory> self = weak_from_this().lock()) return self;
  return has::Inventory::Share();
}

std::vector<ThingPtr> Inventory::Players() const {
  std::vector<ThingPtr> out;
  out.reserve(players_.size());
  appendOldestFirst(players_, out);
  return out;
}

// Searches the disabled list alone, so a Thing in play must go through Disable first; otherwise
// nothing changes.
void Inventory::Remove(const ThingPtr& thing) {
  if (!Found() || thing == nullptr) return;
  for (auto it = disabled_.begin(); it != disabled_.end(); ++it) {
    if (*it != thing) continue;
    // Keep the Thing alive past the erase: the list may hold its last owner.
    ThingPtr keep = std::move(*it);
    disabled_.erase(it);
    has::Locate& locate = FindLocate(*keep);
    // Leaves the Locate alone if it already names another inventory.
    if (locate.Where() == this) locate.SetWhere(nullptr);
    return;
  }
}

// Players win over contents and contents over narratives when several Things share an alias.
// Disabled Things are found only by SearchDisabled.
ThingPtr Inventory::Search(std::string_view alias) const {
  for (const Entries* list : {&players_, &contents_, &narratives_}) {
    if (ThingPtr found = searchAlias(*list, alias)) return found;
  }
  return nullptr;
}

ThingPtr Inventory::SearchByRef(std::string_view ref) const {
  for (const Entries* list : {&players_, &contents_, &narratives_}) {
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      if ((*it)->Ref() == ref) return *it;
    }
  }
  return nullptr;
}

ThingPtr Inventory::SearchDisabled(std::string_view alias) const {
  return searchAlias(disabled_, alias);
}

has::AttributePtr Inventory::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  auto copy = std::make_shared<Inventory>();
  // Oldest first, as each Add makes the newest entry: the copy lists its Things in the
  // original's order.
  for (const Entries* list : {&contents_, &narratives_}) {
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
      ThingPtr made = (*it)->DeepCopy();
      copy->Add(made);
      copy->Enable(made);
    }
  }
  // Added but not enabled, so these copies stay out of play like their originals.
  for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it) copy->Add((*it)->DeepCopy());
  return copy;
}

has::AttributePtr Inventory::ShallowCopy() const {
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Inventory>();
}

text::tree::Node* Inventory::Dump(text::tree::Node* node) const {
  const std::size_t items =
      players_.size() + contents_.size() + narratives_.size() + disabled_.size();
  text::tree::Node* line =
      node->Append("{} {} - lock ID: {}, items: {}", fmt::ptr(this), TypeName(), LockID(), items);
  text::tree::Node* branch = line->Branch();
  const std::pair<std::string_view, const Entries*> lists[] = {
      {"players", &players_},
      {"contents", &contents_},
      {"narratives", &narratives_},
      {"disabled", &disabled_},
  };
  for (const auto& [label, list] : lists) {
    text::tree::Node* head =
        branch->Append("{} {} - ({}) len: {}", fmt::ptr(list), listTypeName, label, list->size());
    if (list->empty()) continue;
    text::tree::Node* entries = head->Branch();
    for (const ThingPtr& thing : *list) thing->Dump(entries);
  }
  return line;
}

void Inventory::Free() {
  if (!Found()) return;
  for (Entries* list : {&contents_, &narratives_, &disabled_}) {
    while (!list->empty()) {
      // Unlinked before it is freed, and the loop asks for the front afresh each time, so no
      // iterator is held across the call to Free.
      ThingPtr thing = std::move(list->front());
      list->pop_front();
      thing->Free();
    }
  }
  // Players outlive the place they stand in; they must not point at it once it is gone.
  while (!players_.empty()) {
    ThingPtr player = std::move(players_.front());
    players_.pop_front();
    has::Locate& locate = FindLocate(*player);
    if (locate.Where() == this) locate.SetWhere(nullptr);
  }
  // Last, because the parent is dropped here.
  Attribute::Free();
}

has::MarshaledField Inventory::Marshal() const {
  if (!Found()) return {};
  std::vector<std::string> uids;
  uids.reserve(contents_.size() + narratives_.size() + disabled_.size());
  for (const Entries* list : {&contents_, &narratives_}) {
    for (const ThingPtr& thing : *list) uids.push_back(thing->UID());
  }
  // The "!" marks a Thing as out of play: #UID-B is written as !#UID-B. Players are in neither
  // loop and so are not saved with the place.
  for (const ThingPtr& thing : disabled_) uids.push_back("!" + thing->UID());
  return {"inventory", recordjar::encode::KeywordList(uids)};
}

has::AttributePtr Inventory::Unmarshal(std::string_view) const {
  return std::make_shared<Inventory>();
}

// The first Thing given becomes the oldest, so Contents returns them in the order passed. Null
// entries are skipped by Add and Enable.
std::shared_ptr<Inventory> NewInventory(std::vector<ThingPtr> things) {
  auto inventory = std::make_shared<Inventory>();
  for (const ThingPtr& thing : things) {
    inventory->Add(thing);
    inventory->Enable(thing);
  }
  return inventory;
}

has::Inventory& FindInventory(const Thing& thing) {
  return thing.FindAttr<has::Inventory>(Inventory::Absent());
}

void RegisterInventoryKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
    internal::AddMarshaler(Inventory::Absent(), {"inventory", "inv"});
    internal::AddMarshaler(Locate::Absent(), {"locate"});
  });
}

}  // namespace attr
