#include "attr/locate.h"

#include <fmt/format.h>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "text/quote.h"

namespace attr {
namespace {

// The name of the Thing that owns `inventory`, as the dump shows it. The origin may be an
// inventory elsewhere, which no lock of the dumping command covers: both it and its owner are
// held while the name is read, since either may be freed meanwhile.
std::string ownerName(const has::InventoryPtr& inventory) {
  if (inventory == nullptr) return "Nowhere";
  const Attribute* base = inventory->Base();
  // An inventory of another kind lives as long as the process (see Ref::To).
  const Thing* owner = base == nullptr ? inventory->Parent() : nullptr;
  const ThingPtr held = base == nullptr ? nullptr : base->SharedParent();
  if (held != nullptr) owner = held.get();
  if (owner == nullptr) return "no name!";
  return FindName(*owner).NameText("no name!");
}

// Owner-based: a watched reference keeps its owner after the inventory has gone, an
// unwatched one never had one.
bool watched(const std::weak_ptr<const void>& alive) {
  const std::weak_ptr<const void> none;
  return alive.owner_before(none) || none.owner_before(alive);
}

}  // namespace

Locate::Ref Locate::Ref::To(has::Inventory* inventory) {
  Ref ref;
  ref.at = inventory;
  if (inventory == nullptr) return ref;
  const has::InventoryPtr shared = inventory->Share();
  // An inventory that no shared_ptr owns (the absent one, a test's stand-in) cannot be
  // watched; it lives as long as the process.
  if (shared.use_count() != 0) ref.alive = shared;
  return ref;
}

has::Inventory* Locate::Ref::Get() const {
  if (alive.expired() && watched(alive)) return nullptr;
  return at;
}

has::InventoryPtr Locate::Ref::Share() const {
  if (at == nullptr) return nullptr;
  std::shared_ptr<const void> keep = alive.lock();
  if (keep != nullptr) return has::InventoryPtr(std::move(keep), at);
  if (watched(alive)) return nullptr;
  return has::InventoryPtr(has::InventoryPtr{}, at);
}

bool Locate::Ref::Same(const Ref& other) const {
  return at == other.at && !alive.owner_before(other.alive) && !other.alive.owner_before(alive);
}

Locate& Locate::Absent() {
  static Locate* const absent = new Locate(AbsentTag{});
  return *absent;
}

Locate::Locate(has::Inventory* where) : Kind(false), where_(Ref::To(where)) {}

Locate::Locate(AbsentTag) : Kind(true) {}

const Locate::Ref* Locate::originLocked() const {
  return originIsWhere_ ? &where_ : origin_.get();
}

void Locate::setOriginLocked(Ref& origin, std::unique_ptr<Ref>& spare) {
  if (origin.at == nullptr || origin.Same(where_)) {
    if (origin_ != nullptr) spare = std::move(origin_);
    originIsWhere_ = origin.at != nullptr;
    return;
  }
  originIsWhere_ = false;
  // Callers bring a spare when one is needed; the fallback only keeps a slip from a crash.
  if (origin_ == nullptr) origin_ = spare != nullptr ? std::move(spare) : std::make_unique<Ref>();
  std::swap(*origin_, origin);
}

has::Inventory* Locate::Where() const {
  // The absent object is shared by every lookup: its mutex would be one hot cache line.
  if (!Found()) return nullptr;
  const threads::ReaderLock lock(mu_);
  return where_.Get();
}

has::InventoryPtr Locate::WhereRef() const {
  if (!Found()) return nullptr;
  const threads::ReaderLock lock(mu_);
  return where_.Share();
}

has::Inventory* Locate::Origin() const {
  if (!Found()) return nullptr;
  const threads::ReaderLock lock(mu_);
  const Ref* origin = originLocked();
  return origin == nullptr ? nullptr : origin->Get();
}

// Whatever is replaced or no longer needed (old references, a second reference, an unused
// spare) is handed out to locals and released after the lock.

bool Locate::trySetWhere(Ref& where, std::unique_ptr<Ref>& spare) {
  const threads::MutexLock lock(mu_);
  if (originIsWhere_ && !where.Same(where_)) {
    // The origin stays behind as a reference of its own.
    if (spare == nullptr) return false;
    origin_ = std::move(spare);
    std::swap(*origin_, where_);
    originIsWhere_ = false;
  }
  std::swap(where_, where);
  if (origin_ != nullptr && origin_->Same(where_)) {
    spare = std::move(origin_);  // back at its origin
    originIsWhere_ = true;
  }
  return true;
}

bool Locate::trySetOrigin(Ref& origin, std::unique_ptr<Ref>& spare) {
  const threads::MutexLock lock(mu_);
  const bool apart = origin.at != nullptr && !origin.Same(where_);
  if (apart && origin_ == nullptr && spare == nullptr) return false;
  setOriginLocked(origin, spare);
  return true;
}

void Locate::SetWhere(has::Inventory* where) {
  if (!Found()) return;
  Ref ref = Ref::To(where);
  std::unique_ptr<Ref> spare;
  while (!trySetWhere(ref, spare)) spare = std::make_unique<Ref>();
}

void Locate::SetOrigin(has::Inventory* origin) {
  if (!Found()) return;
  Ref ref = Ref::To(origin);
  std::unique_ptr<Ref> spare;
  while (!trySetOrigin(ref, spare)) spare = std::make_unique<Ref>();
}

has::AttributePtr Locate::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  Ref where;
  Ref origin;
  {
    const threads::ReaderLock lock(mu_);
    where = where_;
    if (const Ref* held = originLocked()) origin = *held;
  }
  auto copy = std::make_shared<Locate>(nullptr);
  std::unique_ptr<Ref> spare;
  if (origin.at != nullptr && !origin.Same(where)) spare = std::make_unique<Ref>();
  // Nobody else can see the copy yet; its lock costs nothing and keeps the rule simple.
  const threads::MutexLock copying(copy->mu_);
  copy->where_ = std::move(where);
  copy->setOriginLocked(origin, spare);
  return copy;
}

text::tree::Node* Locate::Dump(text::tree::Node* node) const {
  has::InventoryPtr where;
  has::InventoryPtr origin;
  if (Found()) {
    const threads::ReaderLock lock(mu_);
    where = where_.Share();
    if (const Ref* held = originLocked()) origin = held->Share();
  }
  return node->Append("{} {} - origin: {} {}, where: {} {}", fmt::ptr(this), TypeName(),
                      fmt::ptr(origin.get()), text::Quote(ownerName(origin)), fmt::ptr(where.get()),
                      text::Quote(ownerName(where)));
}

void Locate::Free() {
  if (!Found()) return;
  Ref where;
  std::unique_ptr<Ref> origin;
  {
    const threads::MutexLock lock(mu_);
    std::swap(where, where_);
    origin = std::move(origin_);
    originIsWhere_ = false;
  }
  Attribute::Free();
}

std::shared_ptr<Locate> NewLocate(has::Inventory* where) {
  return std::make_shared<Locate>(where);
}

has::Locate& FindLocate(const Thing& thing) {
  return thing.FindAttr<has::Locate>(Locate::Absent());
}

}  // namespace attr
