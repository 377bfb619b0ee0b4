#pragma once
// Inventory: the Things a location, a creature or a container holds, in four lists (players,
// contents, narratives, disabled), and the lock that guards them.
//
// Ownership: an Inventory owns the Things in its lists. Their Locate points back here without
// owning. Free frees every Thing it holds except players, which it only lets go.
//
// Thread-safety: the lists are guarded by the inventory's lock: callers hold Lock() around
// every change and every read that must be consistent (Move needs the locks of both
// inventories, taken in ascending LockID order). LockID is constant and may be read at any
// time. The parent is guarded by `mu_` (the attribute base). The absent Inventory is one
// immortal object that holds nothing, ignores every change and has no lock.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "attr/internal/brl.h"
#include "attr/internal/thing_list.h"
#include "has/inventory.h"

namespace attr {

class Thing;
using ThingPtr = std::shared_ptr<Thing>;

// The deepest nesting there may be, counting the location: a location holding a bag holding
// a purse is 3. The loaders refuse files that nest deeper, and every walk in or out through
// containers stops past it, so that a cycle, which only a broken file could make, can neither
// hang the server nor exhaust its stack.
inline constexpr std::size_t maxNesting = 32;

class Inventory final : public Kind<has::Inventory>,
                        public std::enable_shared_from_this<Inventory> {
 public:
  // The absent Inventory (Found is false); also the registry's prototype. Its LockID is the
  // largest identifier, which no real inventory gets.
  static Inventory& Absent();
  // An empty inventory with a free lock and the next lock identifier.
  Inventory();

  // has::Inventory
  void Add(const ThingPtr& thing) override;
  bool Carried() const override;
  std::vector<ThingPtr> Contents() const override;
  bool Crowded() const override;
  void Disable(const ThingPtr& thing) override;
  std::vector<ThingPtr> Disabled() const override;
  bool Empty() const override;
  void Enable(const ThingPtr& thing) override;
  std::vector<ThingPtr> Everything() const override;
  std::string List() const override;
  void Lock() override;
  std::uint64_t LockID() const override;
  // A Move to the absent inventory does nothing.
  void Move(const ThingPtr& thing, has::Inventory& to) override;
  std::vector<ThingPtr> Narratives() const override;
  bool Occupied() const override;
  has::Inventory& Outermost() override;
  std::vector<ThingPtr> Players() const override;
  has::InventoryPtr Share() override;
  // Clears the Thing's where only when it was taken out, so that a Thing is never in a list
  // while its Locate says it is nowhere.
  void Remove(const ThingPtr& thing) override;
  ThingPtr Search(std::string_view alias) const override;
  ThingPtr SearchByRef(std::string_view ref) const override;
  ThingPtr SearchDisabled(std::string_view alias) const override;
  void Unlock() override;

  // has::Attribute
  // A new inventory (new lock identifier) holding deep copies of the contents and narratives,
  // in play, then of the disabled Things, out of play. Players are not copied.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Frees every Thing of contents, narratives and disabled; lets the players go (clearing
  // their where) without freeing them; drops the parent. A freed inventory is not used again.
  void Free() override;
  // ("inventory", the UIDs of contents and narratives and "!UID" for each disabled Thing).
  has::MarshaledField Marshal() const override;
  // The value is ignored: a new empty inventory. The loaders link the contents.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Inventory"; }

  // attr::Attribute: a copy of the parent Thing that takes no contents.
  has::AttributePtr ShallowCopy() const override;

 private:
  // Newest entry at the front; walks oldest first go from the back.
  using Entries = internal::ThingList;
  struct AbsentTag {};
  explicit Inventory(AbsentTag);

  // Moves `thing` (by identity) from `from` to the front of `to`; false when it is not in
  // `from`, which is then unchanged.
  static bool moveEntry(const ThingPtr& thing, Entries& from, Entries& to);
  static void appendOldestFirst(const Entries& list, std::vector<ThingPtr>& out);
  static ThingPtr searchAlias(const Entries& list, std::string_view alias);

  // Constant after construction; empty for the absent object.
  internal::BRL brl_;  // never taken on the absent Inventory
  // Guarded by the BRL.
  Entries players_;
  Entries contents_;
  Entries narratives_;
  Entries disabled_;
};

// An inventory holding `things`, each added and enabled in order.
std::shared_ptr<Inventory> NewInventory(std::vector<ThingPtr> things = {});
// Where a walk out through containers ends: the outermost inventory, and whether it is a
// location's own (its Thing has Exits), as it is for everything in the world.
struct OuterInventory {
  has::InventoryPtr inventory;
  bool location = false;
};
// The outermost inventory of `from`, as Outermost finds it, by a walk that holds every Thing
// and inventory it passes: safe with no lock held, while the Things on the way may be moved or
// freed. A walk that meets a Thing freed or taken out meanwhile ends there. Nothing for null.
OuterInventory OutermostRef(has::InventoryPtr from);
// The first Inventory capability of `thing`, or the absent Inventory. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::Inventory& FindInventory(const Thing& thing);

// Enters Inventory ("inventory", "inv") and Locate ("locate") into the registry. Start-up
// only; calling it again changes nothing.
void RegisterInventoryKinds();

}  // namespace attr
