#include "attr/attribute.h"

#include <mutex>

#include "attr/thing.h"

namespace attr {

void Attribute::Free() {
  if (absent_) return;
  const threads::MutexLock lock(mu_);
  parent_ = nullptr;
}

attr::Thing* Attribute::Parent() const {
  const threads::ReaderLock lock(mu_);
  return parent_;
}

std::shared_ptr<Thing> Attribute::SharedParent() const {
  const threads::ReaderLock lock(mu_);
  // lock() only reads the Thing's weak reference to itself, which outlasts the body of its
  // destructor; that body waits for our mu_ before it can clear parent_.
  return parent_ == nullptr ? nullptr : parent_->weak_from_this().lock();
}

has::Capabilities Attribute::ParentOffers() const {
  // While we hold mu_ with parent_ set, the parent's storage stays: see SharedParent.
  const threads::ReaderLock lock(mu_);
  return parent_ == nullptr ? 0 : parent_->Offered();
}

void Attribute::SetParent(attr::Thing* parent) {
  if (absent_) return;  // the absent object is shared by every Thing and belongs to none
  const threads::MutexLock lock(mu_);
  parent_ = parent;
}

}  // namespace attr
