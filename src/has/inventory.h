#pragma once
// The Inventory capability: the Things a location, a creature or a container holds, and the
// lock that guards them.
//
// A Thing in an inventory is in one of four lists: players, contents (items, creatures,
// doors), narratives (scenery) or disabled (held out of play). The first three are "in
// play". Lists run from the newest entry to the oldest; every operation that returns or shows
// Things gives them oldest first.
//
// Locking: the lists have no lock of their own. The caller holds the inventory's lock (Lock)
// around every change and every read that must be consistent; Move changes two inventories
// and needs both locks. LockID may be read at any time. These locks are taken in sets chosen
// at run time, which the compiler's thread-safety analysis cannot follow: the command engine,
// the zone loader and the front end's game entry and login (for a player not yet in the
// world) are the only code that takes them, always through attr::HeldLocks, and every other
// caller documents that it runs inside a command or a load step holding them.
//
// The operations beyond Contents, Everything, Disabled and the lock have bodies that give the
// answers of an inventory holding nothing, so that a kind offering only the read side need not
// spell them out.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "has/attribute.h"

namespace has {

class Inventory;
// An owning reference to an inventory, for what must outlive the locks that guard it (the
// lock list of a command between its rounds).
using InventoryPtr = std::shared_ptr<Inventory>;

class Inventory : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Inventory;

  // Puts `thing` into the disabled list and points its Locate here (making one if it has
  // none). A null `thing` is ignored.
  virtual void Add(const std::shared_ptr<attr::Thing>& /*thing*/) {}
  // Whether a player holds this inventory, directly or through any number of containers.
  virtual bool Carried() const { return false; }
  // The Things in play that are neither players nor scenery, oldest first.
  virtual std::vector<std::shared_ptr<attr::Thing>> Contents() const = 0;
  // Whether more players are here than the setting Inventory.CrowdSize.
  virtual bool Crowded() const { return false; }
  // Takes `thing` out of play into the disabled list; nothing if it is not in its list.
  virtual void Disable(const std::shared_ptr<attr::Thing>& /*thing*/) {}
  // The Things held out of play, oldest first.
  virtual std::vector<std::shared_ptr<attr::Thing>> Disabled() const = 0;
  // True when there are no players and no contents (scenery and disabled Things aside).
  virtual bool Empty() const { return true; }
  // Brings a disabled `thing` into play, into the list its attributes choose; nothing if it
  // is not disabled here.
  virtual void Enable(const std::shared_ptr<attr::Thing>& /*thing*/) {}
  // Everything in play: players, then contents, then scenery, each oldest first.
  virtual std::vector<std::shared_ptr<attr::Thing>> Everything() const = 0;
  // The text that describes the players and contents to a player.
  virtual std::string List() const { return {}; }
  // The inventory's lock; see attr::internal::BRL. No default: an inventory that forgot
  // to lock would silently let two commands change it at once.
  virtual void Lock() = 0;
  virtual std::uint64_t LockID() const = 0;
  // Moves `thing` into `to`, keeping its list, as the newest entry there; nothing if it is
  // not here or `to` is this inventory. The caller holds both locks.
  virtual void Move(const std::shared_ptr<attr::Thing>& /*thing*/, Inventory& /*to*/) {}
  // The scenery, oldest first.
  virtual std::vector<std::shared_ptr<attr::Thing>> Narratives() const { return {}; }
  // Whether at least one player is here.
  virtual bool Occupied() const { return false; }
  // The inventory of the location that holds this one, however deeply; this inventory when
  // it is in no other.
  virtual Inventory& Outermost() { return *this; }
  // The players, oldest first.
  virtual std::vector<std::shared_ptr<attr::Thing>> Players() const { return {}; }
  // A reference that keeps this inventory alive. The inventory must be alive at the call.
  // The default refers without owning, for an inventory that lives as long as the process
  // (the absent one, a stand-in of a test).
  virtual InventoryPtr Share() { return InventoryPtr(InventoryPtr{}, this); }
  // Takes a disabled `thing` out and clears its Locate's where. An enabled Thing must be
  // disabled first. The Thing is not freed.
  virtual void Remove(const std::shared_ptr<attr::Thing>& /*thing*/) {}
  // The first Thing in play (players, contents, scenery, each oldest first) with the alias,
  // or nullptr.
  virtual std::shared_ptr<attr::Thing> Search(std::string_view /*alias*/) const { return {}; }
  // The first Thing in play whose Ref is exactly `ref`, or nullptr.
  virtual std::shared_ptr<attr::Thing> SearchByRef(std::string_view /*ref*/) const { return {}; }
  // The oldest disabled Thing with the alias, or nullptr.
  virtual std::shared_ptr<attr::Thing> SearchDisabled(std::string_view /*alias*/) const {
    return {};
  }
  virtual void Unlock() = 0;
};

}  // namespace has
