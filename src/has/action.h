#pragma once
// The Action capability: a Thing that, while in play, performs one of its OnAction lines
// at random intervals, each performance scheduling the next.
//
// Schedule queues nothing when the Thing has no OnAction line to perform; Abort keeps
// nothing of the pending performance for a later Resume; Resume does nothing when no time
// is kept.

#include "has/attribute.h"
#include "has/timed.h"

namespace has {

class Action : public Timed {
 public:
  static constexpr Capability capability = Capability::Action;
};

}  // namespace has
