#pragma once
// buffers: one message buffer per inventory, keyed by the inventory's identity; how a command
// addresses the observers of each location it holds locked.
//
// Ownership: the map shares its buffers (BufferPtr); the maps made by Silent and Filter hold
// the same buffer objects as the map they came from, not copies. The inventories are keys
// only: never dereferenced, so an entry outliving its inventory is harmless.
//
// Thread-safety: none of its own; a map belongs to one command, which uses it only while it
// holds the locks of the inventories involved.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "has/inventory.h"
#include "message/buffer.h"

namespace message {

// The entries sit in a short vector: a command locks one location and perhaps a neighbour or
// two, and searching that few is quicker than hashing and costs no allocation per entry.
class buffers {
 public:
  using Entry = std::pair<const has::Inventory*, BufferPtr>;
  using Map = std::vector<Entry>;

  // The two maps Silent answers: the buffers that were silent before, and those that were not.
  struct SilentResult;

  // The buffer filed under `inventory`, or null when it has none.
  Buffer* Find(const has::Inventory* inventory) const;
  // Files `b` under `inventory`, replacing an entry it had; a null inventory or buffer is
  // ignored.
  void Insert(const has::Inventory* inventory, BufferPtr b);
  bool Contains(const has::Inventory* inventory) const { return Find(inventory) != nullptr; }
  std::size_t Size() const { return map_.size(); }
  bool Empty() const { return map_.empty(); }
  // In no particular order.
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }
  // Takes every entry out, leaving the map empty; the caller decides what becomes of them.
  Map TakeAll() { return std::exchange(map_, {}); }
  // Room for `n` entries without growing.
  void Reserve(std::size_t n) { map_.reserve(n); }

  // SendInfo of every buffer.
  template <typename... S>
  requires Texts<S...>
  void SendInfo(const S&... s) const {
    for (const Entry& e : map_) e.second->SendInfo(s...);
  }
  // Sets silent mode of every buffer to `value`. Silent(true) on the answer's t and
  // Silent(false) on its f put every buffer back as it was.
  SilentResult Silent(bool value) const;
  // The entries whose inventory is in `limit`; inventories without an entry are skipped.
  buffers Filter(std::span<const has::Inventory* const> limit) const;

 private:
  Map map_;
};

struct buffers::SilentResult {
  buffers t;
  buffers f;
};

}  // namespace message
