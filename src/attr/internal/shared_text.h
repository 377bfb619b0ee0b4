#pragma once
// SharedText: an immutable text that every copy of a template shares, in one allocation (a
// count, the size and the bytes) behind one pointer. A thousand copies of a creature hold its
// name once, and each attribute pays 8 bytes for it instead of a 32-byte std::string.
//
// The bytes never change once made, so reading them needs no lock. A change is a new
// SharedText assigned over the old one (copy on write): the siblings that share the old text
// keep it, and the last holder to let go frees it.
//
// Thread-safety: copies of one SharedText may be made, read and destroyed on any threads at
// once (the count is atomic). One SharedText object is a plain value: assigning to it while
// another thread reads that same object needs the owner's lock, as for any member.

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace attr::internal {

class SharedText {
 public:
  SharedText() noexcept = default;
  // A new text holding a copy of `text`; the empty text allocates nothing.
  explicit SharedText(std::string_view text);
  SharedText(const SharedText& other) noexcept : block_(other.block_) { retain(); }
  SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  SharedText& operator=(const SharedText& other) noexcept;
  SharedText& operator=(SharedText&& other) noexcept;
  ~SharedText() { release(); }

  std::string_view View() const noexcept {
    return block_ == nullptr ? std::string_view() : std::string_view(bytes(), block_->size);
  }
  std::string String() const { return std::string(View()); }
  bool Empty() const noexcept { return block_ == nullptr; }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.View() == b; }

  // Whether both hold the very same bytes (not merely equal ones): for tests of sharing.
  bool SharesWith(const SharedText& other) const noexcept { return block_ == other.block_; }

 private:
  struct Block {
    std::atomic<std::uint32_t> count;
    std::uint32_t size;
    // The bytes follow.
  };

  const char* bytes() const noexcept { return reinterpret_cast<const char*>(block_ + 1); }
  void retain() const noexcept {
    if (block_ != nullptr) block_->count.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept;

  Block* block_ = nullptr;  // null for the empty text
};

// For test failures.
inline std::ostream& operator<<(std::ostream& out, const SharedText& text) {
  return out << text.View();
}

}  // namespace attr::internal
