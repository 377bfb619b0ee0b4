#pragma once
// The players in the game, in the order they entered it.
//
// Thread-safety: every operation holds the list's mutex for its whole run; List asks each
// player for its name while holding it, so the lock order is the player list before a
// Thing's own lock. No operation calls back into the list.

#include <cstddef>
#include <string>
#include <vector>

#include "attr/thing.h"
#include "threads/mutex.h"

namespace stats {

// One list of players. The server uses the process-wide one behind the free functions
// below; tests make their own.
class PlayerList {
 public:
  PlayerList();
  PlayerList(const PlayerList&) = delete;
  PlayerList& operator=(const PlayerList&) = delete;

  // Appends `player`; the list shares ownership until Remove. A null player is ignored.
  void Add(attr::ThingPtr player);
  // Removes the first entry that is `player`, keeping the order of the others; a player
  // not in the list changes nothing. When that removal empties the list, its storage is
  // logged and given back, and the list starts again with room for 10.
  void Remove(const attr::ThingPtr& player);
  // Whether `player` is in the list; false for null.
  bool Find(const attr::ThingPtr& player) const;
  // The names of every player except `omit` (which may be null), in list order; a player
  // without a name is "Someone".
  std::vector<std::string> List(const attr::ThingPtr& omit) const;
  std::size_t Len() const;

 private:
  static constexpr std::size_t initialRoom = 10;

  mutable threads::Mutex mu_;
  std::vector<attr::ThingPtr> list_ GUARDED_BY(mu_);
};

// The process-wide player list.
void Add(attr::ThingPtr player);
void Remove(const attr::ThingPtr& player);
bool Find(const attr::ThingPtr& player);
std::vector<std::string> List(const attr::ThingPtr& omit);
std::size_t Len();

}  // namespace stats
