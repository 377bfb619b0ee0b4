#include "message/msg.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace message {

void Msg::Allocate(const has::Inventory* where, std::span<const has::InventoryPtr> locks) {
  if (Actor == nullptr) {
    Actor = AcquireBuffer();
    Actor->OmitLF(true);
    Participant = AcquireBuffer();
    Observers = buffers();
    Observers.Reserve(std::max<std::size_t>(locks.size(), 2));
  }
  for (const has::InventoryPtr& inventory : locks) {
    if (inventory == nullptr || Observers.Contains(inventory.get())) continue;
    BufferPtr b = AcquireBuffer();
    // Too many players to tell each what happens here: they see only what is said to them.
    b->Silent(inventory->Crowded());
    Observers.Insert(inventory.get(), std::move(b));
  }
  Observer = Observers.Find(where);
}

void Msg::Deallocate() {
  ReleaseBuffer(std::move(Actor));
  ReleaseBuffer(std::move(Participant));
  Observer = nullptr;
  for (auto& [inventory, b] : Observers.TakeAll()) ReleaseBuffer(std::move(b));
}

}  // namespace message
