#pragma once
// HeldLocks: the inventory locks of one command round or one load step, taken in ascending
// LockID order when it is made and let go together, in reverse, when it goes, however the
// holder's scope ends (an exception included). The command engine, the zone loader and the
// front end (entering the game, assembling a player who logs in) are the only code that takes
// inventory locks, and they take them only through this class.
//
// Ownership: the inventories are not owned; each must outlive the HeldLocks (the command
// engine keeps every inventory it ever locked until the command ends, the loader's live as
// long as the world).
//
// Thread-safety: an object belongs to the one task that made it. Which locks it holds is
// decided at run time, so the compiler's thread-safety analysis cannot see them: what they
// guard is documented on the inventories (has/inventory.h).

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "has/inventory.h"

namespace attr {

class HeldLocks {
 public:
  // Takes the locks of `sorted`, which is in ascending LockID order without repeats or null
  // entries (a command's lock list).
  explicit HeldLocks(std::span<const has::InventoryPtr> sorted);
  // Takes the lock of `a`, or of `a` and `b` in ascending LockID order (once if they are the
  // same inventory).
  explicit HeldLocks(has::Inventory& a);
  HeldLocks(has::Inventory& a, has::Inventory& b);
  ~HeldLocks();
  HeldLocks(const HeldLocks&) = delete;
  HeldLocks& operator=(const HeldLocks&) = delete;

 private:
  has::Inventory*& at(std::size_t i) {
    return i < fixed_.size() ? fixed_[i] : more_[i - fixed_.size()];
  }
  void add(has::Inventory* inventory);
  void lockAll();

  // Rounds seldom hold more than a location and a neighbour or two: no allocation for those.
  std::array<has::Inventory*, 4> fixed_{};
  std::vector<has::Inventory*> more_;
  std::size_t count_ = 0;
};

}  // namespace attr
