/*
 * Works out how far speech carries and whom it is aimed at. A handler takes the rings first, locks
 * them and returns if a lock was asked for, and only then sends to Hearing, as SAY does.
 */
#include "cmd/handlers/rings.h"

#include "attr/alias.h"
#include "attr/exits.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "text/unicode.h"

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
  // LockRing stands before the || so that it runs for each ring, and the missing locks are all
  // asked for together.
  for (const Ring& ring : rings) asked = LockRing(s, ring) || asked;
  return asked;
}

message::buffers Hearing(const state& s, const Ring& ring) {
  return s.msg.Observers.Filter(ring);
}

attr::ThingPtr Addressee(const state& s) {
  if (s.where == nullptr || s.words.empty()) return nullptr;
  attr::ThingPtr found;
  for (const attr::ThingPtr& player : s.where->Players()) {
    // When several players answer to the word, the last one in the list is taken.
    if (attr::FindAlias(*player).HasAlias(s.words.front())) found = player;
  }
  return found;
}

std::string TextAfterAddressee(const state& s) {
  if (s.words.empty()) return {};
  for (auto it = s.input.begin(); it != s.input.end(); ++it) {
    // With BOB as the first word, the input "Bob hi there" gives "hi there", in the case it was
    // typed.
    if (text::Upper(*it) == s.words.front()) return Joined({it + 1, s.input.end()});
  }
  return {};
}

}  // namespace cmd::handlers
