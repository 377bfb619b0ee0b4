#include "attr/locate.h"

#include <fmt/format.h>

#include <mutex>
#include <shared_mutex>
#include <string>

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

}  // namespace

Locate::Ref Locate::Ref::To(has::Inventory* inventory) {
  Ref ref;
  ref.at = inventory;
  if (inventory == nullptr) return ref;
  const has::InventoryPtr shared = inventory->Share();
  // An inventory that no shared_ptr owns (the absent one, a test's stand-in) cannot be
  // watched; it lives as long as the process.
  ref.tracked = shared.use_count() != 0;
  if (ref.tracked) ref.alive = shared;
  return ref;
}

has::Inventory* Locate::Ref::Get() const {
  if (tracked && alive.expired()) return nullptr;
  return at;
}

has::InventoryPtr Locate::Ref::Share() const {
  if (at == nullptr) return nullptr;
  if (!tracked) return has::InventoryPtr(has::InventoryPtr{}, at);
  std::shared_ptr<const void> keep = alive.lock();
  if (keep == nullptr) return nullptr;
  return has::InventoryPtr(std::move(keep), at);
}

Locate& Locate::Absent() {
  static Locate* const absent = new Locate(AbsentTag{});
  return *absent;
}

Locate::Locate(has::Inventory* where) : Kind(false), where_(Ref::To(where)) {}

Locate::Locate(AbsentTag) : Kind(true) {}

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
  return origin_.Get();
}

void Locate::SetWhere(has::Inventory* where) {
  if (!Found()) return;
  Ref ref = Ref::To(where);
  const threads::MutexLock lock(mu_);
  where_ = std::move(ref);
}

void Locate::SetOrigin(has::Inventory* origin) {
  if (!Found()) return;
  Ref ref = Ref::To(origin);
  const threads::MutexLock lock(mu_);
  origin_ = std::move(ref);
}

has::AttributePtr Locate::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  auto copy = std::make_shared<Locate>(nullptr);
  const threads::ReaderLock lock(mu_);
  // Nobody else can see the copy yet; its lock costs nothing and keeps the rule simple.
  const threads::MutexLock copying(copy->mu_);
  copy->where_ = where_;
  copy->origin_ = origin_;
  return copy;
}

text::tree::Node* Locate::Dump(text::tree::Node* node) const {
  has::InventoryPtr where;
  has::InventoryPtr origin;
  if (Found()) {
    const threads::ReaderLock lock(mu_);
    where = where_.Share();
    origin = origin_.Share();
  }
  return node->Append("{} {} - origin: {} {}, where: {} {}", fmt::ptr(this), TypeName(),
                      fmt::ptr(origin.get()), text::Quote(ownerName(origin)), fmt::ptr(where.get()),
                      text::Quote(ownerName(where)));
}

void Locate::Free() {
  if (!Found()) return;
  {
    const threads::MutexLock lock(mu_);
    where_ = Ref{};
    origin_ = Ref{};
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
