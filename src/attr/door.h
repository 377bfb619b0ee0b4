#pragma once
// Door: blocks one exit of its location while closed, says whether it is open, and, when it
// has a reset, returns to its resting state some time after someone opened or closed it, by
// queueing "CLOSE <uid>" or "OPEN <uid>" with its own Thing as actor. The zone loader gives
// every door an other side: a copy facing back in the location the blocked exit leads to.
// The two sides share one state, so opening either opens both.
//
// It queues through the hooks of attr/schedule.h.
//
// Thread-safety: the shared state and the pointer to it are guarded by the inventory locks
// of the door's locations, which commands hold while they open, close, check or describe
// it (opening and closing lock both sides). Only the pending return has a lock of its own
// (internal::PendingEvent, shared with the other timed kinds), which is never held while the
// queue runs. The reset, jitter and resting state never change once the state is made. The
// absent Door is one immortal object that is never open, blocks nothing and queues nothing.

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "attr/direction.h"
#include "attr/internal/pending_event.h"
#include "attr/schedule.h"
#include "has/description.h"
#include "has/door.h"
#include "has/vetoes.h"

namespace attr {

class Thing;

class Door final : public Kind<has::Door, has::Description, has::Vetoes> {
 public:
  // The absent Door (Found is false); also the registry's prototype.
  static Door& Absent();
  // A door with a state of its own, resting (and now) open when `open` is true.
  Door(::has::Direction direction, bool open, std::chrono::nanoseconds reset,
       std::chrono::nanoseconds jitter);

  // has::Door
  ::has::Direction Direction() const override { return direction_; }
  bool Opened() const override;
  bool Closed() const override;
  // Nothing if already open; otherwise cancels a pending return, opens, and, if the door
  // rests closed and has a reset, queues "CLOSE <uid>" after the reset plus jitter.
  void Open() override;
  // The mirror of Open, queueing "OPEN <uid>" for a door that rests open.
  void Close() override;
  // Once per state: places a deep copy of this door's Thing, facing back and sharing the
  // state, in the location the blocked exit leads to, or logs why it cannot.
  void OtherSide() override;

  // has::Description
  // "It is open." or "It is closed.".
  std::string DescriptionText() const override;

  // has::Vetoes
  using has::Vetoes::Check;
  // While closed, a veto for a first word that names this side's direction.
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override;

  // has::Attribute
  // A door of its own in the resting state, with nothing pending and no other side yet.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Cancels a pending return (for both sides), lets the state go, drops the parent.
  void Free() override;
  // "door": a pair list of exit, reset, jitter and open (the resting state).
  has::MarshaledField Marshal() const override;
  // A pair list of EXIT (a direction; anything else means north), OPEN (a boolean), RESET
  // and JITTER (durations); other keys are logged and ignored.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Door"; }

 private:
  // What both sides of one door share.
  struct State {
    State(bool isOpen, std::chrono::nanoseconds resetAfter, std::chrono::nanoseconds jitterBy)
        : reset(resetAfter), jitter(jitterBy), initOpen(isOpen), open(isOpen) {}

    // Constant after construction.
    const std::chrono::nanoseconds reset;
    const std::chrono::nanoseconds jitter;
    const bool initOpen;

    // Guarded by the inventory locks.
    bool open;
    bool otherSide = false;
    // The return to rest, if one is queued; its own lock, as Free may race a command.
    internal::PendingEvent pending{internal::PendingEvent::PastDue::Zero};
  };
  struct AbsentTag {};
  explicit Door(AbsentTag);

  // Opens or closes; the queued input names the command that undoes it.
  void turn(bool open, std::string_view undo);

  // Set at construction; OtherSide sets it on a fresh copy before anyone else can see it.
  ::has::Direction direction_ = North;
  // Guarded by the inventory locks; null on the absent Door and once freed.
  std::shared_ptr<State> state_;
};

std::shared_ptr<Door> NewDoor(Direction direction, bool open, std::chrono::nanoseconds reset,
                              std::chrono::nanoseconds jitter);
// The first Door of `thing`, or the absent Door. The reference is valid while the caller's
// locks keep the attribute in the Thing's list.
has::Door& FindDoor(const Thing& thing);

// Enters "door" into the registry. Start-up only; safe to call again.
void RegisterDoorKinds();

}  // namespace attr
