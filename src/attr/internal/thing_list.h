#pragma once
// ThingList: one of an inventory's lists of Things, newest first, kept in one block. A
// location holds a handful of Things; a node for each, as std::list makes, cost 48 bytes a
// Thing and a pointer chase on every search. The block holds its own size and room, so an
// empty list is one null pointer: an inventory has four lists, most of them empty, and every
// creature that carries something has an inventory.
//
// It offers the part of std::list's interface the inventory uses, with the same meaning:
// begin/end walk newest first, rbegin/rend oldest first, push_front adds the newest.
// Iterators are invalidated by every change.

#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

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

  ThingList() noexcept = default;
  ThingList(const ThingList&) = delete;
  ThingList& operator=(const ThingList&) = delete;
  ~ThingList() { clear(); }

  iterator begin() noexcept { return iterator(last()); }
  iterator end() noexcept { return iterator(first()); }
  const_iterator begin() const noexcept { return const_iterator(last()); }
  const_iterator end() const noexcept { return const_iterator(first()); }
  const_reverse_iterator rbegin() const noexcept { return first(); }
  const_reverse_iterator rend() const noexcept { return last(); }

  std::size_t size() const noexcept { return block_ == nullptr ? 0 : block_->size; }
  bool empty() const noexcept { return size() == 0; }

  void push_front(Item thing) {
    if (block_ == nullptr || block_->size == block_->room) grow();
    new (first() + block_->size) Item(std::move(thing));
    ++block_->size;
  }
  Item& front() { return *(last() - 1); }
  void pop_front() {
    --block_->size;
    first()[block_->size].~Item();
    releaseIfEmpty();
  }
  void erase(iterator at) {
    // Everything newer than `at` moves one place down, oldest first stays in order.
    Item* gone = std::next(at).base();
    std::move(gone + 1, last(), gone);
    pop_front();
  }
  void moveTo(iterator at, ThingList& to) {
    Item thing = std::move(*at);
    erase(at);
    to.push_front(std::move(thing));
  }

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t room;
    // `room` Items follow, the first `size` of them alive, oldest first.
  };

  Item* first() const noexcept {
    return block_ == nullptr ? nullptr
                             : std::launder(reinterpret_cast<Item*>(
                                   reinterpret_cast<char*>(block_) + sizeof(Block)));
  }
  Item* last() const noexcept { return block_ == nullptr ? nullptr : first() + block_->size; }

  // Doubles the room (one at first), moving the Things over.
  void grow() {
    const std::uint32_t room = block_ == nullptr ? 1 : block_->room * 2;
    char* memory = static_cast<char*>(::operator new(sizeof(Block) + room * sizeof(Item)));
    Block* grown = new (memory) Block{0, room};
    Item* to = std::launder(reinterpret_cast<Item*>(memory + sizeof(Block)));
    for (Item* from = first(); from != last(); ++from, ++to, ++grown->size) {
      new (to) Item(std::move(*from));
    }
    clear();
    block_ = grown;
  }
  void clear() noexcept {
    if (block_ == nullptr) return;
    for (Item* at = first(); at != last(); ++at) at->~Item();
    block_->~Block();
    ::operator delete(block_);
    block_ = nullptr;
  }
  void releaseIfEmpty() noexcept {
    if (block_->size == 0) clear();
  }

  static_assert(sizeof(Block) % alignof(Item) == 0, "the Things follow the header aligned");

  Block* block_ = nullptr;
};

}  // namespace attr::internal
