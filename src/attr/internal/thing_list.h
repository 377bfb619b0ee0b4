#pragma once
// ThingList: one of an inventory's lists of Things, newest first, kept in one block. A
// location holds a handful of Things; a node for each, as std::list makes, cost 48 bytes a
// Thing and a pointer chase on every search.
//
// It offers the part of std::list's interface the inventory uses, with the same meaning:
// begin/end walk newest first, rbegin/rend oldest first, push_front adds the newest.
// Iterators are invalidated by every change.

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace attr {
class Thing;
}  // namespace attr

namespace attr::internal {

class ThingList {
  using Items = std::vector<std::shared_ptr<Thing>>;  // oldest first

 public:
  using iterator = Items::reverse_iterator;
  using const_iterator = Items::const_reverse_iterator;
  using const_reverse_iterator = Items::const_iterator;

  iterator begin() noexcept { return items_.rbegin(); }
  iterator end() noexcept { return items_.rend(); }
  const_iterator begin() const noexcept { return items_.rbegin(); }
  const_iterator end() const noexcept { return items_.rend(); }
  const_reverse_iterator rbegin() const noexcept { return items_.begin(); }
  const_reverse_iterator rend() const noexcept { return items_.end(); }

  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }

  void push_front(std::shared_ptr<Thing> thing) { items_.push_back(std::move(thing)); }
  std::shared_ptr<Thing>& front() { return items_.back(); }
  void pop_front() {
    items_.pop_back();
    releaseIfEmpty();
  }
  void erase(iterator at) {
    items_.erase(std::next(at).base());
    releaseIfEmpty();
  }
  // Makes the entry at `at` the newest of `to` (which may be this list).
  void moveTo(iterator at, ThingList& to) {
    std::shared_ptr<Thing> thing = std::move(*at);
    erase(at);
    to.push_front(std::move(thing));
  }

 private:
  // Every Thing passes through its inventory's disabled list on its way in: an emptied list
  // gives its block back rather than keep it for good.
  void releaseIfEmpty() {
    if (items_.empty()) Items().swap(items_);
  }

  Items items_;
};

}  // namespace attr::internal
