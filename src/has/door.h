#pragma once
// The Door capability: a Thing that blocks one exit of its location while closed. Both sides
// of a door share one state, so opening one opens the other.
//
// The state is guarded by the inventory locks of the door's locations, which the caller
// holds (commands; the zone loader for OtherSide).

#include "has/attribute.h"
#include "has/exits.h"

namespace has {

class Door : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Door;

  // The exit this side blocks.
  virtual ::has::Direction Direction() const = 0;
  virtual bool Opened() const = 0;
  virtual bool Closed() const = 0;
  // Change the state; a door with a reset queues its return to the initial state, and the
  // opposite change cancels that.
  virtual void Open() = 0;
  virtual void Close() = 0;
  // Places this door's other side, facing back and sharing the state, in the location the
  // blocked exit leads to; once per door. The caller holds both locations' locks.
  virtual void OtherSide() = 0;
};

}  // namespace has
