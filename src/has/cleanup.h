#pragma once
// The Cleanup capability: a Thing left lying about is junked after a delay, unless picked
// up again first or carried off inside a container that is cleaned up itself.
//
// The event is "$CLEANUP " and the Thing's UID, queued for the parent of where it is.
// Schedule does nothing while the clean-up is already active; Abort cancels the clean-ups
// of everything inside the Thing too; Resume queues even when no time is kept (the queue's
// minimum delay then applies).
//
// Callers hold the inventory locks of where the Thing is (commands); the operations take no
// inventory lock themselves.

#include "has/attribute.h"
#include "has/timed.h"

namespace has {

class Cleanup : public Timed {
 public:
  static constexpr Capability capability = Capability::Cleanup;

  // Whether this Thing, or a container holding it at any depth, has a clean-up pending.
  virtual bool Active() const = 0;
};

}  // namespace has
