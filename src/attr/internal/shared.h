#pragma once
// Shared<T>: an immutable value that every copy of a template shares, behind one pointer to
// a block of a count and the value: 8 bytes where a std::shared_ptr takes 16, which for an
// Alias, copied into every Thing placed from its template, is the step from 96 bytes to 80.
//
// The value never changes once made (copy on write: a change is a new Shared), so reading
// it needs no lock. Thread-safety as SharedText's: copies may be made, read and dropped on
// any threads at once; one Shared object is a plain value guarded by its owner.

#include <atomic>
#include <cstdint>
#include <utility>

namespace attr::internal {

template <typename T>
class Shared {
 public:
  // A new value made from `args`.
  template <typename... Args>
  static Shared Make(Args&&... args) {
    Shared made;
    made.block_ = new Block(std::forward<Args>(args)...);
    return made;
  }

  Shared(const Shared& other) noexcept : block_(other.block_) { retain(); }
  Shared(Shared&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Shared& operator=(Shared other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~Shared() { release(); }

  // Never on a moved-from Shared.
  const T& operator*() const noexcept { return block_->value; }
  const T* operator->() const noexcept { return &block_->value; }
  // Whether both hold the very same value: for tests of sharing.
  bool SharesWith(const Shared& other) const noexcept { return block_ == other.block_; }

 private:
  struct Block {
    template <typename... Args>
    explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::atomic<std::uint32_t> count{1};
    const T value;
  };

  Shared() noexcept = default;
  void retain() const noexcept {
    if (block_ != nullptr) block_->count.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    // The last holder frees: acquire so that it sees every other holder done with the value.
    if (block_ != nullptr && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete block_;
    }
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

}  // namespace attr::internal
