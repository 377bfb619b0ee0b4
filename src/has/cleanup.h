#pragma once
// The Cleanup capability: a Thing left lying about is junked after a delay, unless picked
// up again first or carried off inside a container that is cleaned up itself.
//
// Callers hold the inventory locks of where the Thing is (commands); the operations take no
// inventory lock themselves.

#include "has/attribute.h"

namespace has {

class Cleanup : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Cleanup;

  // Queues "$CLEANUP " and the Thing's UID for the parent of where it is, after the delay
  // plus jitter, unless the clean-up is already active. (The operation that shares the
  // kind's name.)
  virtual void Schedule() = 0;
  // Whether this Thing, or a container holding it at any depth, has a clean-up pending.
  virtual bool Active() const = 0;
  // Cancels the pending clean-up of this Thing and of everything inside it.
  virtual void Abort() = 0;
  // Cancels the pending clean-up and keeps its time left for Resume.
  virtual void Suspend() = 0;
  // Queues the clean-up after the time kept, without jitter (at least the queue's minimum).
  virtual void Resume() = 0;
};

}  // namespace has
