#pragma once
// PackedList: a growable array behind one pointer, its size and room kept in the block with
// the items. An empty list is a null pointer and allocates nothing. A world holds a list of
// attributes per Thing and four lists of Things per inventory, most of them short or empty:
// a std::vector's three pointers would cost 16 bytes more each.
//
// Not thread-safe: its owner's lock guards it, as it would a std::vector.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

namespace attr::internal {

template <typename T>
class PackedList {
 public:
  PackedList() noexcept = default;
  PackedList(const PackedList&) = delete;
  PackedList& operator=(const PackedList&) = delete;
  ~PackedList() { clear(); }

  T* begin() const noexcept { return items(); }
  T* end() const noexcept { return block_ == nullptr ? nullptr : items() + block_->size; }
  std::size_t size() const noexcept { return block_ == nullptr ? 0 : block_->size; }
  bool empty() const noexcept { return size() == 0; }

  // Makes room for `n` items in all, so that pushing up to that many allocates no more.
  void reserve(std::size_t n) {
    if (n > room()) regrow(static_cast<std::uint32_t>(n));
  }
  void push_back(T item) {
    if (size() == room()) regrow(room() == 0 ? 1 : room() * 2);
    new (end()) T(std::move(item));
    ++block_->size;
  }
  // Removes the item at `at`; those after it move down one place, in order.
  void erase(T* at) {
    std::move(at + 1, end(), at);
    pop_back();
  }
  void pop_back() {
    --block_->size;
    end()->~T();
    if (block_->size == 0) clear();
  }
  // Lets every item and the block go.
  void clear() noexcept {
    if (block_ == nullptr) return;
    std::destroy(begin(), end());
    block_->~Block();
    ::operator delete(block_);
    block_ = nullptr;
  }

 private:
  struct Block {
    std::uint32_t size;
    std::uint32_t room;
    // `room` items follow, the first `size` of them alive.
  };
  static_assert(sizeof(Block) % alignof(T) == 0, "the items follow the header aligned");

  std::size_t room() const noexcept { return block_ == nullptr ? 0 : block_->room; }
  T* items() const noexcept {
    return block_ == nullptr ? nullptr
                             : std::launder(reinterpret_cast<T*>(reinterpret_cast<char*>(block_) +
                                                                 sizeof(Block)));
  }
  // A block of `room` items, the present ones moved over.
  void regrow(std::uint32_t room) {
    char* memory = static_cast<char*>(::operator new(sizeof(Block) + room * sizeof(T)));
    Block* grown = new (memory) Block{0, room};
    T* to = std::launder(reinterpret_cast<T*>(memory + sizeof(Block)));
    for (T* from = begin(); from != end(); ++from, ++to, ++grown->size) {
      new (to) T(std::move(*from));
    }
    clear();
    block_ = grown;
  }

  Block* block_ = nullptr;
};

}  // namespace attr::internal
