#pragma once
// The Reset capability: how a Thing taken out of play comes back to where the zone put it,
// and how a spawning template hands out copies of itself.
//
// The return is "$RESET " and the Thing's UID, queued for the parent of the origin. Abort
// keeps a time kept by Suspend; Suspend keeps nothing when no return is pending; Resume
// does nothing when no time is kept.
//
// Callers hold the inventory locks of the Thing's origin and of where it is (commands, the
// zone loader, the game entry); the operations take no inventory lock themselves.

#include <memory>

#include "has/attribute.h"
#include "has/timed.h"

namespace attr {
class Thing;
}  // namespace attr

namespace has {

class Reset : public Timed {
 public:
  static constexpr Capability capability = Capability::Reset;

  // For a spawning template: a fresh copy, placed enabled beside the template, which goes
  // out of play until its own return; null when the Thing does not spawn.
  virtual std::shared_ptr<attr::Thing> Spawn() = 0;
  virtual bool Spawnable() const = 0;
  // True for a unique item that comes back by resetting rather than by spawning copies.
  virtual bool Unique() const = 0;
  // Marks a copy made while spawning a container's contents; IsSpawned answers it.
  virtual void Spawned() = 0;
  virtual bool IsSpawned() const = 0;
  // Whether a container waits for its own contents to return before it comes back.
  virtual bool Wait() const = 0;
};

}  // namespace has
