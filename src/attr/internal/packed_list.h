#pragma once
// PackedList: a growable array in 16 bytes (a pointer and two 32-bit counts) where a
// std::vector takes 24; an empty list allocates nothing. Every Thing of a world holds its
// attributes in one. The counts stay beside the pointer, not in the block, so that a scan
// runs as a vector's does.
//
// Not thread-safe: its owner's lock guards it, as it would a std::vector.

#include <algorithm>
#include <cstdint>
#include <memory>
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

  T* begin() const noexcept { return items_; }
  T* end() const noexcept { return items_ + size_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // Makes room for `n` items in all, so that pushing up to that many allocates no more.
  void reserve(std::size_t n) {
    if (n > room_) regrow(static_cast<std::uint32_t>(n));
  }
  void push_back(T item) {
    if (size_ == room_) regrow(room_ == 0 ? 1 : room_ * 2);
    new (items_ + size_) T(std::move(item));
    ++size_;
  }
  // Removes the item at `at`; those after it move down one place, in order.
  void erase(T* at) {
    std::move(at + 1, end(), at);
    pop_back();
  }
  void pop_back() {
    --size_;
    items_[size_].~T();
    if (size_ == 0) clear();
  }
  void swap(PackedList& other) noexcept {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(room_, other.room_);
  }
  // Lets every item and the room go.
  void clear() noexcept {
    if (items_ == nullptr) return;
    std::destroy(begin(), end());
    ::operator delete(items_);
    items_ = nullptr;
    size_ = 0;
    room_ = 0;
  }

 private:
  // Room for `room` items, the present ones moved over.
  void regrow(std::uint32_t room) {
    T* grown = static_cast<T*>(::operator new(room * sizeof(T)));
    std::uint32_t moved = 0;
    for (; moved < size_; ++moved) new (grown + moved) T(std::move(items_[moved]));
    clear();
    items_ = grown;
    size_ = moved;
    room_ = room;
  }

  T* items_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t room_ = 0;
};

}  // namespace attr::internal
