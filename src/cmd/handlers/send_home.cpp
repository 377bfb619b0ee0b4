/*
 * Walks a Thing and its contents in two ways: one gathers the locks of origins, the other stops
 * events and sends home or frees. lockOrigins has to answer false, with its locks held, before
 * dispose changes an inventory. In dispose the contents go before their holder, so a holder is
 * moved or freed only after they have had their turn.
 */
#include "cmd/handlers/send_home.h"

#include <chrono>
#include <string>

#include "attr/action.h"
#include "attr/body.h"
#include "attr/cleanup.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/reset.h"
#include "attr/schedule.h"
#include "cmd/state.h"

namespace cmd::handlers {
namespace {

bool lockOriginsFrom(state& s, const attr::Thing& t, std::size_t depth) {
  if (depth > attr::maxNesting) return false;
  const std::size_t before = s.locks.size();
  s.AddLock(attr::FindLocate(t).Origin());
  const has::Inventory& inventory = attr::FindInventory(t);
  for (const auto& list : {inventory.Contents(), inventory.Disabled()}) {
    // The nested answer can be dropped: nested locks land in the same s.locks, so the size
    // comparison below counts them.
    for (const attr::ThingPtr& inside : list) lockOriginsFrom(s, *inside, depth + 1);
  }
  return s.locks.size() != before;
}

void disposeFrom(const attr::ThingPtr& t, std::size_t depth) {
  if (depth > attr::maxNesting) return;
  attr::FindAction(*t).Abort();
  attr::FindCleanup(*t).Abort();
  attr::FindReset(*t).Abort();
  attr::FindBody(*t).RemoveAll();

  const has::Inventory& inventory = attr::FindInventory(*t);
  for (const auto& list : {inventory.Contents(), inventory.Disabled()}) {
    for (const attr::ThingPtr& inside : list) disposeFrom(inside, depth + 1);
  }

  has::Locate& locate = attr::FindLocate(*t);
  has::Inventory* where = locate.Where();
  has::Inventory* origin = locate.Origin();
  has::Reset& reset = attr::FindReset(*t);
  if (!reset.IsSpawned() && origin != nullptr && origin->Found()) {
    // A Thing that is nowhere skips the move but is still disabled at its origin.
    if (where != nullptr) where->Move(t, *origin);
    origin->Disable(t);
    if (reset.Found()) {
      reset.Schedule();
      return;
    }
    // Without a reset of its own it comes back after the queue's shortest delay.
    attr::Thing* home = origin->Parent();
    // lock() gives null once no shared_ptr owns the parent, and then no event is queued.
    const attr::ThingPtr actor = home == nullptr ? nullptr : home->weak_from_this().lock();
    if (actor != nullptr && attr::QueueEvent) {
      attr::QueueEvent(actor, "$RESET " + t->UID(), std::chrono::nanoseconds::zero(),
                       std::chrono::nanoseconds::zero());
    }
    // Returning here keeps a Thing that is to come back from reaching Free below.
    return;
  }
  if (where != nullptr) {
    where->Disable(t);
    where->Remove(t);
  }
  t->Free();
}

}  // namespace

bool lockOrigins(state& s, const attr::Thing& t) {
  return lockOriginsFrom(s, t, 0);
}

void dispose(const attr::ThingPtr& t) {
  disposeFrom(t, 0);
}

}  // namespace cmd::handlers
