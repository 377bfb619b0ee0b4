#pragma once
// ThingList: one of an inventory's lists of Things, newest first, kept in one block. A
// location holds a handful of Things; a node for each, as std::list makes, cost 48 bytes a
// Thing and a pointer chase on every search. The block is a PackedList: an inventory has four
// lists, most of them empty, and every creature that carries something has an inventory.
//
// It offers the part of std::list's interface the inventory uses, with the same meaning:
// begin/end walk newest first, rbegin/rend oldest first, push_front adds the newest.
// Iterators are invalidated by every change.

#include <iterator>
#include <memory>
#include <utility>

#include "attr/internal/packed_list.h"

namespace attr {
class Thing;
}  // namespace attr

namespace attr::internal {

class ThingList {
  using Item = std::shared_ptr<Thing>;

 public:
  using iterator = std::reverse_iterator<Item*>;
  using const_iterator = std::reverse_iterator<const Item*>;
  using const_reverse_iterator = const Item*;

  iterator begin() noexcept { return iterator(items_.end()); }
  iterator end() noexcept { return iterator(items_.begin()); }
  const_iterator begin() const noexcept { return const_iterator(items_.end()); }
  const_iterator end() const noexcept { return const_iterator(items_.begin()); }
  const_reverse_iterator rbegin() const noexcept { return items_.begin(); }
  const_reverse_iterator rend() const noexcept { return items_.end(); }

  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }

  void push_front(Item thing) { items_.push_back(std::move(thing)); }
  Item& front() { return *(items_.end() - 1); }
  void pop_front() { items_.pop_back(); }
  void erase(iterator at) { items_.erase(std::next(at).base()); }
  void moveTo(iterator at, ThingList& to) {
    Item thing = std::move(*at);
    erase(at);
    to.push_front(std::move(thing));
  }

 private:
  PackedList<Item> items_;  // oldest first
};

}  // namespace attr::internal
