/*
 * Moves an item to its taker, or a spawned copy when the item's reset gives one.
 */
#include "cmd/handlers/taking.h"

#include "attr/action.h"
#include "attr/cleanup.h"
#include "attr/locate.h"
#include "attr/reset.h"
#include "cmd/state.h"

namespace cmd::handlers {

bool LockSpawnOrigins(state& s, const std::vector<Result>& results) {
  const std::size_t before = s.locks.size();
  for (const Result& r : results) {
    // A failure result holds no Thing, so the null test must come before the dereference.
    if (r.Thing != nullptr && attr::FindReset(*r.Thing).Spawnable()) {
      s.AddLock(attr::FindLocate(*r.Thing).Origin());
    }
  }
  return s.locks.size() != before;
}

attr::ThingPtr TakeInto(const attr::ThingPtr& item, has::Inventory& into) {
  attr::FindCleanup(*item).Abort();
  attr::FindAction(*item).Abort();
  attr::ThingPtr taken = attr::FindReset(*item).Spawn();
  if (taken == nullptr) taken = item;
  // The place is looked up for what is really taken, which may be the copy and not the item.
  if (has::Inventory* from = attr::FindLocate(*taken).Where(); from != nullptr) {
    from->Move(taken, into);
  }
  return taken;
}

}  // namespace cmd::handlers
