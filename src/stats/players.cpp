#include "stats/players.h"

#include <algorithm>
#include <utility>

#include "attr/name.h"
#include "log/log.h"

namespace stats {

PlayerList::PlayerList() {
  list_.reserve(initialRoom);
}

void PlayerList::Add(attr::ThingPtr player) {
  if (player == nullptr) return;
  const threads::MutexLock lock(mu_);
  list_.push_back(std::move(player));
}

void PlayerList::Remove(const attr::ThingPtr& player) {
  // Declared before the lock, so that if this was the last reference the Thing is
  // finalized after the list is unlocked.
  attr::ThingPtr leaving;
  const threads::MutexLock lock(mu_);
  const auto found = std::find(list_.begin(), list_.end(), player);
  // Only a departure can make someone the last one out: removing a stranger from an empty
  // list must not log a reclaim that never happened.
  if (found == list_.end()) return;
  leaving = std::move(*found);
  list_.erase(found);
  if (!list_.empty()) return;
  // A busy evening can leave a large buffer behind; once everyone has gone it is worth
  // handing back rather than keeping for the rest of the process.
  logging::Printf("Last one out reclaims the player list: {} slots reclaimed", list_.capacity());
  std::vector<attr::ThingPtr> fresh;
  fresh.reserve(initialRoom);
  list_.swap(fresh);
}

bool PlayerList::Find(const attr::ThingPtr& player) const {
  if (player == nullptr) return false;
  const threads::MutexLock lock(mu_);
  return std::find(list_.begin(), list_.end(), player) != list_.end();
}

std::vector<std::string> PlayerList::List(const attr::ThingPtr& omit) const {
  const threads::MutexLock lock(mu_);
  std::vector<std::string> names;
  names.reserve(list_.size());
  for (const attr::ThingPtr& player : list_) {
    if (player == omit) continue;
    names.push_back(attr::FindName(*player).NameText("Someone"));
  }
  return names;
}

std::size_t PlayerList::Len() const {
  const threads::MutexLock lock(mu_);
  return list_.size();
}

namespace {

// Function-local so that it exists before any static initializer of another file can use it.
PlayerList& players() {
  static PlayerList list;
  return list;
}

}  // namespace

void Add(attr::ThingPtr player) {
  players().Add(std::move(player));
}
void Remove(const attr::ThingPtr& player) {
  players().Remove(player);
}
bool Find(const attr::ThingPtr& player) {
  return players().Find(player);
}
std::vector<std::string> List(const attr::ThingPtr& omit) {
  return players().List(omit);
}
std::size_t Len() {
  return players().Len();
}

}  // namespace stats
