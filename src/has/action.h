#pragma once
// The Action capability: a Thing that, while in play, performs one of its OnAction lines
// at random intervals, each performance scheduling the next.

#include "has/attribute.h"

namespace has {

class Action : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Action;

  // Schedules the next performance after the base interval plus jitter, replacing any
  // pending one. Queues nothing when the Thing has no OnAction line to perform. (The
  // operation that shares the kind's name, which C++ keeps for constructors.)
  virtual void Schedule() = 0;
  // Cancels the pending performance, if any; nothing is kept for a later Resume.
  virtual void Abort() = 0;
  // Cancels the pending performance, if any, and keeps its time left for Resume.
  virtual void Suspend() = 0;
  // Schedules with the time kept by Suspend (or read from a file), without jitter; does
  // nothing when none is kept.
  virtual void Resume() = 0;
};

}  // namespace has
