#include "attr/attribute.h"

#include <mutex>

namespace attr {

void Attribute::Free() {
  if (absent_) return;
  std::unique_lock lock(mu_);
  parent_ = nullptr;
}

attr::Thing* Attribute::Parent() const {
  std::shared_lock lock(mu_);
  return parent_;
}

void Attribute::SetParent(attr::Thing* parent) {
  if (absent_) return;  // the absent object is shared by every Thing and belongs to none
  std::unique_lock lock(mu_);
  parent_ = parent;
}

}  // namespace attr
