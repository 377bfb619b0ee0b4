#include "message/buffers.h"

#include <utility>

namespace message {

Buffer* buffers::Find(const has::Inventory* inventory) const {
  auto it = map_.find(inventory);
  return it == map_.end() ? nullptr : it->second.get();
}

void buffers::Insert(const has::Inventory* inventory, BufferPtr b) {
  if (inventory == nullptr || b == nullptr) return;
  map_.insert_or_assign(inventory, std::move(b));
}

buffers::SilentResult buffers::Silent(bool value) const {
  SilentResult result;
  for (const auto& [inventory, b] : map_) {
    buffers& before = b->Silent(value) ? result.t : result.f;
    before.map_.emplace(inventory, b);
  }
  return result;
}

buffers buffers::Filter(std::span<const has::Inventory* const> limit) const {
  buffers result;
  for (const has::Inventory* inventory : limit) {
    auto it = map_.find(inventory);
    if (it != map_.end()) result.map_.insert(*it);
  }
  return result;
}

}  // namespace message
