#pragma once
// Locate: the back reference from a Thing to the inventory it is in (`where`) and, for a
// Thing that resets, to the inventory it belongs in (`origin`). A Thing gets one when it is
// first added to an inventory; locations have none. It is never saved.
//
// Ownership: neither inventory is owned. `where` is valid while the Thing is in that
// inventory; an origin may outlive the inventory it names. When the inventory is an
// attr::Inventory held by a shared_ptr, its end is noticed and the reference reads as none.
//
// Thread-safety: `where` and `origin` are guarded by `mu_`, so they may be read without the
// inventory locks. The absent Locate is one immortal object: it answers none and ignores the
// setters.
//
// Every placed Thing has one, and most sit in the inventory they return to: the origin is then
// held as "the same as where", and only a Thing away from its origin keeps a second reference.

#include <memory>
#include <string_view>

#include "attr/attribute.h"
#include "has/inventory.h"
#include "has/locate.h"

namespace attr {

class Thing;

class Locate final : public Kind<has::Locate> {
 public:
  // The absent Locate (Found is false); also the registry's prototype.
  static Locate& Absent();
  // A Locate in `where` (which may be nullptr), with no origin.
  explicit Locate(has::Inventory* where);

  // has::Locate
  has::Inventory* Where() const override;
  std::shared_ptr<has::Inventory> WhereRef() const override;
  has::Inventory* Origin() const override;
  void SetWhere(has::Inventory* where) override;
  void SetOrigin(has::Inventory* origin) override;

  // has::Attribute
  // The same where and origin; they are set right when the copy is placed.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Clears where, origin and the parent.
  void Free() override;
  // Not saved: an empty field name.
  has::MarshaledField Marshal() const override { return {}; }
  // Never read from files: no attribute.
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "attr::Locate"; }

 private:
  // A non-owning reference that can tell when an attr::Inventory it names has gone.
  struct Ref {
    has::Inventory* at = nullptr;
    // Watches `at`; has no owner at all when `at` cannot be watched (see To).
    std::weak_ptr<const void> alive;

    static Ref To(has::Inventory* inventory);
    has::Inventory* Get() const;
    // The inventory, kept alive by the reference returned; null when it has gone.
    has::InventoryPtr Share() const;
    // Whether both answer alike, now and later: the same inventory, watched the same way.
    bool Same(const Ref& other) const;
  };
  struct AbsentTag {};
  explicit Locate(AbsentTag);

  // The origin as it is held now: `where_` itself, the second reference, or none.
  const Ref* originLocked() const REQUIRES_SHARED(mu_);
  // Makes the origin `origin` (none when it names nothing), folded into `where_` when they are
  // the Same. A second reference comes from `spare` where it can, so that none is allocated
  // under the lock; what is no longer needed is left in `origin` and `spare` for the caller
  // to release after unlocking.
  void setOriginLocked(Ref& origin, std::unique_ptr<Ref>& spare) REQUIRES(mu_);
  // SetWhere and SetOrigin under the lock, the same way. Each answers false, having changed
  // nothing, when it needs a second reference and `spare` is null: the caller allocates one
  // unlocked and tries again.
  bool trySetWhere(Ref& where, std::unique_ptr<Ref>& spare);
  bool trySetOrigin(Ref& origin, std::unique_ptr<Ref>& spare);

  Ref where_ GUARDED_BY(mu_);
  // The origin when it is not `where_` (null when none or `originIsWhere_`).
  std::unique_ptr<Ref> origin_ GUARDED_BY(mu_);
  bool originIsWhere_ GUARDED_BY(mu_) = false;
};

std::shared_ptr<Locate> NewLocate(has::Inventory* where);
// The first Locate capability of `thing`, or the absent Locate. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Locate& FindLocate(const Thing& thing);

}  // namespace attr
