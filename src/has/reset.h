#pragma once
// The Reset capability: how a Thing taken out of play comes back to where the zone put it,
// and how a spawning template hands out copies of itself.
//
// Callers hold the inventory locks of the Thing's origin and of where it is (commands, the
// zone loader, the game entry); the operations take no inventory lock themselves.

#include <memory>

#include "has/attribute.h"

namespace attr {
class Thing;
}  // namespace attr

namespace has {

class Reset : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Reset;

  // Queues the return ("$RESET " and the Thing's UID, for the parent of the origin) after
  // the delay plus jitter, replacing any pending one. (The operation that shares the kind's
  // name, which C++ keeps for constructors.)
  virtual void Schedule() = 0;
  // Cancels the pending return; a time kept by Suspend stays.
  virtual void Abort() = 0;
  // Cancels the pending return and keeps its time left for Resume; nothing when none is
  // pending.
  virtual void Suspend() = 0;
  // Queues the return after the time kept (by Suspend or read from a file), without jitter;
  // nothing when none is kept.
  virtual void Resume() = 0;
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
