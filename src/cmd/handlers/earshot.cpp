/*
 * Finds the locations around a speaker, asks for their locks and selects who hears. A handler gets
 * the rings first, returns if locking asked for anything, and uses Hearing once the locks are
 * held.
 */
#include "cmd/handlers/earshot.h"

#include "attr/exits.h"
#include "cmd/state.h"

namespace cmd::handlers {

std::vector<Ring> RingsAround(const state& s, int moves) {
  if (s.where == nullptr) return {};
  const attr::Thing* location = s.where->Parent();
  if (location == nullptr) return {};
  return attr::FindExits(*location).Within(moves, *s.where);
}

bool LockRing(state& s, const Ring& ring) {
  const std::size_t before = s.locks.size();
  for (has::Inventory* i : ring) {
    if (!s.CanLock(i)) s.AddLock(i);
  }
  return s.locks.size() != before;
}

bool LockRings(state& s, const std::vector<Ring>& rings) {
  bool asked = false;
  // LockRing stands left of || so that it runs for every ring.
  for (const Ring& ring : rings) asked = LockRing(s, ring) || asked;
  return asked;
}

message::buffers Hearing(const state& s, const Ring& ring) {
  return s.msg.Observers.Filter(ring);
}

}  // namespace cmd::handlers
