/*
 * Files buffers under inventory addresses found by linear scan; every path that adds an entry
 * keeps the addresses unique, and the other methods build on that.
 */
#include "message/buffers.h"

#include <algorithm>
#include <utility>

namespace message {

namespace {

template <typename M>
auto findEntry(M& map, const has::Inventory* inventory) {
  return std::find_if(map.begin(), map.end(),
                      [inventory](const buffers::Entry& e) { return e.first == inventory; });
}

}  // namespace

Buffer* buffers::Find(const has::Inventory* inventory) const {
  auto it = findEntry(map_, inventory);
  return it == map_.end() ? nullptr : it->second.get();
}

void buffers::Insert(const has::Inventory* inventory, BufferPtr b) {
  // Silent and SendInfo dereference every stored buffer without a test, so a null one must not get
  // in.
  if (inventory == nullptr || b == nullptr) return;
  auto it = findEntry(map_, inventory);
  if (it != map_.end()) {
    it->second = std::move(b);
    return;
  }
  map_.emplace_back(inventory, std::move(b));
}

buffers::SilentResult buffers::Silent(bool value) const {
  SilentResult result;
  for (const auto& [inventory, b] : map_) {
    buffers& before = b->Silent(value) ? result.t : result.f;
    // Appended without a search, since the keys of map_ are already distinct.
    before.map_.emplace_back(inventory, b);
  }
  return result;
}

buffers buffers::Filter(std::span<const has::Inventory* const> limit) const {
  buffers result;
  for (const has::Inventory* inventory : limit) {
    auto it = findEntry(map_, inventory);
    // An inventory named twice in `limit` gets one entry; with two, SendInfo would send to its
    // buffer twice.
    if (it != map_.end() && !result.Contains(inventory)) result.map_.push_back(*it);
  }
  return result;
}

}  // namespace message
