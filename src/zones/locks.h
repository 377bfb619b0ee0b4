#pragma once
// The inventory locks the loader takes around its changes: one inventory, or two taken in
// ascending LockID order as commands take them, so that an event firing while the world is
// still loading can never wait on the loader in a cycle.

#include <utility>

#include "has/inventory.h"

namespace zones {

class heldLocks {
 public:
  explicit heldLocks(has::Inventory& a) : first_(&a) { first_->Lock(); }
  heldLocks(has::Inventory& a, has::Inventory& b) : first_(&a), second_(&b) {
    if (first_ == second_) {
      second_ = nullptr;
    } else if (second_->LockID() < first_->LockID()) {
      std::swap(first_, second_);
    }
    first_->Lock();
    if (second_ != nullptr) second_->Lock();
  }
  ~heldLocks() {
    if (second_ != nullptr) second_->Unlock();
    first_->Unlock();
  }
  heldLocks(const heldLocks&) = delete;
  heldLocks& operator=(const heldLocks&) = delete;

 private:
  has::Inventory* first_;
  has::Inventory* second_ = nullptr;
};

}  // namespace zones
