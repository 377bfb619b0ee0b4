#pragma once
// What the Action, Cleanup and Reset capabilities share: the one event a Thing has queued
// for itself, which can be scheduled, cancelled, and suspended for a later resume. Each
// kind's interface says what its event is and where its operations differ.

#include "has/attribute.h"

namespace has {

class Timed : public virtual Attribute {
 public:
  // Queues the kind's event after its delay plus jitter, replacing any pending one. (The
  // operation that shares the kind's name, which C++ keeps for constructors.)
  virtual void Schedule() = 0;
  // Cancels the pending event, if any.
  virtual void Abort() = 0;
  // Cancels the pending event, if any, and keeps its time left for Resume.
  virtual void Suspend() = 0;
  // Queues the event after the time kept (by Suspend or read from a file), without jitter.
  virtual void Resume() = 0;
};

}  // namespace has
