#include "attr/internal/shared_text.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace attr::internal {

SharedText::SharedText(std::string_view text) {
  if (text.empty()) return;
  // A text comes from a file read whole under a limit far below this; still, the size field
  // must not wrap.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("SharedText: text too long");
  }
  char* memory = static_cast<char*>(::operator new(sizeof(Block) + text.size()));
  std::memcpy(memory + sizeof(Block), text.data(), text.size());
  block_ = new (memory) Block{{1}, static_cast<std::uint32_t>(text.size())};
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
  if (block_ == other.block_) return *this;
  other.retain();
  release();
  block_ = other.block_;
  return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
  if (this == &other) return *this;
  release();
  block_ = other.block_;
  other.block_ = nullptr;
  return *this;
}

void SharedText::release() noexcept {
  if (block_ == nullptr) return;
  // The last holder frees: acquire so that it sees every other holder done with the bytes.
  if (block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block_->~Block();
    ::operator delete(block_);
  }
  block_ = nullptr;
}

}  // namespace attr::internal
