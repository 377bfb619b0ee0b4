#include "attr/exits.h"

#include <fmt/format.h>

#include <bit>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <utility>

#include "attr/barrier.h"
#include "attr/internal/registry.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "has/inventory.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {
namespace {

constexpr std::string_view noExits = "You can see no immediate exits from here";
constexpr std::string_view onlyExit = "The only exit you can see from here is ";
constexpr std::string_view seeExits = "You can see exits ";
constexpr std::string_view and_ = " and ";

bool valid(Direction direction) {
  return direction < exitCount;
}

// The inventory of the location that owns `exits`, or nullptr. A location has one
// inventory; the first is taken should a data file give it more.
has::Inventory* ownInventory(const has::Exits& exits) {
  const Thing* location = exits.Parent();
  if (location == nullptr) return nullptr;
  const std::vector<has::Inventory*> inventories = location->FindAttrs<has::Inventory>();
  return inventories.empty() ? nullptr : inventories.front();
}

// The Exits of the location that owns `inventory`; the absent Exits when it has none.
has::Exits& exitsOf(const has::Inventory& inventory) {
  const Thing* location = inventory.Parent();
  if (location == nullptr) return Exits::Absent();
  return FindExits(*location);
}

}  // namespace

Exits& Exits::Absent() {
  static Exits* const absent = new Exits(AbsentTag{});
  return *absent;
}

Exits::Exits() : Kind(false) {}

Exits::Exits(AbsentTag) : Kind(true) {}

Exits::~Exits() {
  // Nobody else can reach an attribute being destroyed.
  if (std::popcount(leads_) > static_cast<int>(inPlace)) delete store_.all;
}

bool Exits::spilledLocked() const {
  return std::popcount(leads_) > static_cast<int>(inPlace);
}

Exits::Slots Exits::slots() const {
  // The absent object is shared by every lookup: its mutex would be one hot cache line.
  if (!Found()) return {};
  const threads::ReaderLock lock(mu_);
  return slotsLocked();
}

Exits::Slots Exits::slotsLocked() const {
  if (spilledLocked()) return *store_.all;
  Slots all{};
  std::size_t next = 0;
  for (std::size_t d = 0; d < exitCount; ++d) {
    if ((leads_ & (1U << d)) != 0) all[d] = store_.near[next++];
  }
  return all;
}

void Exits::storeLocked(const Slots& slots) {
  std::uint16_t leads = 0;
  for (std::size_t d = 0; d < exitCount; ++d) {
    if (slots[d] != nullptr) leads = static_cast<std::uint16_t>(leads | (1U << d));
  }
  const bool spill = std::popcount(leads) > static_cast<int>(inPlace);
  if (spilledLocked()) {
    if (spill) {
      *store_.all = slots;
      leads_ = leads;
      return;
    }
    delete store_.all;
  } else if (spill) {
    store_.all = new Slots(slots);
    leads_ = leads;
    return;
  }
  store_.near = {};
  std::size_t next = 0;
  for (has::Inventory* to : slots) {
    if (to != nullptr) store_.near[next++] = to;
  }
  leads_ = leads;
}

void Exits::AutoLink(Direction direction, has::Inventory* to) {
  if (!Found() || !valid(direction)) return;
  Link(direction, to);
  if (to == nullptr) return;
  // Without an inventory of its own this location cannot be led back to; leave the far
  // side's slot as it was rather than empty it.
  has::Inventory* here = ownInventory(*this);
  if (here == nullptr) return;
  exitsOf(*to).Link(Return(direction), here);
}

void Exits::AutoUnlink(Direction direction) {
  if (!Found() || !valid(direction)) return;
  has::Inventory* to = nullptr;
  {
    const threads::MutexLock lock(mu_);
    Slots all = slotsLocked();
    to = std::exchange(all[direction], nullptr);
    storeLocked(all);
  }
  // Our lock is released first: the far side's Exits takes its own.
  if (to != nullptr) exitsOf(*to).Unlink(Return(direction));
}

has::Inventory* Exits::LeadsTo(Direction direction) const {
  if (!Found() || !valid(direction)) return nullptr;
  const unsigned bit = 1U << direction;
  const threads::ReaderLock lock(mu_);
  if ((leads_ & bit) == 0) return nullptr;
  if (spilledLocked()) return (*store_.all)[direction];
  return store_.near[static_cast<std::size_t>(std::popcount(leads_ & (bit - 1)))];
}

void Exits::Link(Direction direction, has::Inventory* to) {
  if (!Found() || !valid(direction)) return;
  const threads::MutexLock lock(mu_);
  linkLocked(direction, to);
}

void Exits::linkLocked(Direction direction, has::Inventory* to) {
  // Linking the world's locations one exit at a time: a slot replaced or added in place is
  // changed where it is; anything else rebuilds the slots.
  const unsigned bit = 1U << direction;
  const bool leads = (leads_ & bit) != 0;
  const auto at = static_cast<std::size_t>(std::popcount(leads_ & (bit - 1)));
  const auto count = static_cast<std::size_t>(std::popcount(leads_));
  if (!spilledLocked() && to != nullptr && (leads || count < inPlace)) {
    if (!leads) {
      for (std::size_t i = count; i > at; --i) store_.near[i] = store_.near[i - 1];
      leads_ = static_cast<std::uint16_t>(leads_ | bit);
    }
    store_.near[at] = to;
    return;
  }
  Slots all = slotsLocked();
  all[direction] = to;
  storeLocked(all);
}

std::string Exits::List() const {
  std::vector<std::string_view> names;
  const Slots s = slots();
  for (std::size_t d = 0; d < exitCount; ++d) {
    if (s[d] != nullptr) names.push_back(directionNames[d]);
  }
  std::string out;
  out.reserve(1024);
  if (names.empty()) {
    out.append(noExits).append(".");
    return out;
  }
  if (names.size() == 1) {
    out.append(onlyExit).append(names.front()).append(".");
    return out;
  }
  out.append(seeExits);
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(names[i]);
  }
  out.append(and_).append(names.back()).append(".");
  return out;
}

has::DirectionResult Exits::NormalizeDirection(std::string_view text) const {
  return attr::NormalizeDirection(text);
}

std::vector<has::Inventory*> Exits::Surrounding() const {
  std::vector<has::Inventory*> around;
  for (has::Inventory* to : slots()) {
    if (to != nullptr) around.push_back(to);
  }
  return around;
}

std::string Exits::ToName(Direction direction) const {
  return std::string(attr::ToName(direction));
}

void Exits::Unlink(Direction direction) {
  Link(direction, nullptr);
}

std::vector<std::vector<has::Inventory*>> Exits::Within(int moves, has::Inventory& from) const {
  std::vector<std::vector<has::Inventory*>> rings{{&from}};
  std::unordered_set<const has::Inventory*> seen{&from};  // every ring before the current one
  for (int m = 1; m <= moves; ++m) {
    std::vector<has::Inventory*> ring;
    for (const has::Inventory* inventory : rings.back()) {
      for (has::Inventory* to : exitsOf(*inventory).Surrounding()) {
        if (!seen.contains(to)) ring.push_back(to);
      }
    }
    seen.insert(ring.begin(), ring.end());
    rings.push_back(std::move(ring));
  }
  return rings;
}

has::AttributePtr Exits::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  auto copy = std::make_shared<Exits>();
  const Slots mine = slots();
  // Nobody else can see the copy yet; the lock costs nothing and keeps the rule simple.
  const threads::MutexLock lock(copy->mu_);
  copy->storeLocked(mine);
  return copy;
}

text::tree::Node* Exits::Dump(text::tree::Node* node) const {
  std::string list;
  const Slots s = slots();
  for (std::size_t d = 0; d < exitCount; ++d) {
    const has::Inventory* to = s[d];
    if (to == nullptr) continue;
    const Thing* location = to->Parent();
    const std::string name =
        location == nullptr ? std::string("Somewhere") : FindName(*location).NameText("Somewhere");
    if (!list.empty()) list.append(", ");
    // The address of the whole inventory object, as its own dump line shows it.
    list.append(fmt::format("{}: {} {}", directionNames[d], fmt::ptr(dynamic_cast<const void*>(to)),
                            text::Quote(name)));
  }
  return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), list);
}

void Exits::Free() {
  if (!Found()) return;
  {
    const threads::MutexLock lock(mu_);
    storeLocked({});
  }
  Attribute::Free();
}

has::MarshaledField Exits::Marshal() const {
  if (!Found()) return {};
  std::map<std::string, std::string> pairs;
  const Slots s = slots();
  for (std::size_t d = 0; d < exitCount; ++d) {
    if (s[d] == nullptr) continue;
    const Thing* location = s[d]->Parent();
    // A destination without a UID could not be found again on reading.
    std::string uid = location == nullptr ? std::string() : location->UID();
    if (uid.empty()) continue;
    pairs.emplace(directionNames[d], std::move(uid));
  }
  const char* name = pairs.size() > 1 ? "exits" : "exit";
  return {name, recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

has::AttributePtr Exits::Unmarshal(std::string_view) const {
  return std::make_shared<Exits>();
}

std::shared_ptr<Exits> NewExits() {
  return std::make_shared<Exits>();
}

has::Exits& FindExits(const Thing& thing) {
  return thing.FindAttr<has::Exits>(Exits::Absent());
}

void RegisterWorldKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  std::call_once(once, [] {
    internal::AddMarshaler(Exits::Absent(), {"exits", "exit"});
    internal::AddMarshaler(Vetoes::Absent(), {"veto", "vetoes"});
    internal::AddMarshaler(Barrier::Absent(), {"barrier"});
  });
}

}  // namespace attr
