/*
 * Each constructor records its inventories in ascending LockID order, then locks them in that
 * order; the destructor walks the same record backwards to unlock.
 */
#include "attr/held_locks.h"

#include <cassert>
#include <utility>

namespace attr {

HeldLocks::HeldLocks(std::span<const has::InventoryPtr> sorted) {
  if (sorted.size() > fixed_.size()) more_.reserve(sorted.size() - fixed_.size());
  for (const has::InventoryPtr& inventory : sorted) {
    assert(inventory != nullptr && "a lock list holds no null entries");
    assert((count_ == 0 || at(count_ - 1)->LockID() < inventory->LockID()) &&
           "a lock list is in ascending LockID order without repeats");
    add(inventory.get());
  }
  // Locking waits until every entry is recorded: add may throw on allocation, and no destructor
  // would then release locks already taken.
  lockAll();
}

HeldLocks::HeldLocks(has::Inventory& a) {
  add(&a);
  lockAll();
}

HeldLocks::HeldLocks(has::Inventory& a, has::Inventory& b) {
  has::Inventory* first = &a;
  has::Inventory* second = &b;
  if (second->LockID() < first->LockID()) std::swap(first, second);
  add(first);
  // One inventory passed twice is recorded once: its lock is not re-entrant, so a second Lock
  // would wait forever.
  if (second != first) add(second);
  lockAll();
}

HeldLocks::~HeldLocks() {
  for (std::size_t i = count_; i > 0; --i) at(i - 1)->Unlock();
}

void HeldLocks::add(has::Inventory* inventory) {
  if (count_ < fixed_.size()) {
    fixed_[count_] = inventory;
  } else {
    more_.push_back(inventory);
  }
  ++count_;
}

void HeldLocks::lockAll() {
  for (std::size_t i = 0; i < count_; ++i) at(i)->Lock();
}

}  // namespace attr
