/*
 * Holds the one routine that opens or closes a door, driven by a `swing` that gives the direction
 * of the change and its wording. SwingDoor finds the door, turns away what is not a door or
 * already stands as asked, and gets the lock of the far side before touching anything. Both sides
 * then hear of it.
 */
#include "cmd/handlers/open.h"

#include <string>

#include "attr/door.h"
#include "attr/exits.h"
#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

namespace {

// The fragments bring their own spaces and punctuation, since a name is set directly against them:
// "the gate" and " is already open." make one sentence.
constexpr swing opening{
    .open = true,
    .ask = "What did you want to open?",
    .refusals = {.tail = "' here to open.",
                 .several = "You can only open one thing at a time.",
                 .failuresFirst = false},
    .nameDefaultIsWords = false,
    .cannot = "You cannot open ",
    .already = " is already open.",
    .actorDone = "You open ",
    .someoneDoes = " opens ",
    .doorDoes = " opens.",
};

}  // namespace

void open::process(state& s) {
  SwingDoor(s, opening);
}

void SwingDoor(state& s, const swing& how) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, how.ask);
    return;
  }
  if (s.where == nullptr) return;  // a location running a script stands at no door
  const attr::ThingPtr door =
      OneThing(s, Match({.actor = s.actor.get()}, s.words, s.where->Everything()), how.refusals);
  if (door == nullptr) return;

  const has::Name& names = attr::FindName(*door);
  const std::string name = names.TheName(how.nameDefaultIsWords ? Joined(s.words) : "something");
  has::Door& d = attr::FindDoor(*door);
  if (!d.Found()) {
    message::SendBad(out, how.cannot, name, ".");
    return;
  }
  // Tests for the state asked for: OPEN on an open door stops here, before the far side's lock is
  // sought.
  if (how.open ? d.Opened() : d.Closed()) {
    message::SendInfo(out, text::TitleFirst(name), how.already);
    return;
  }
  const attr::Thing* location = s.where->Parent();
  has::Inventory* otherSide =
      location == nullptr ? nullptr : attr::FindExits(*location).LeadsTo(d.Direction());
  // Precedes the change, so leaving for the lock has neither moved the door nor told anyone.
  if (!s.CanLock(otherSide)) return s.AddLock(otherSide);

  if (how.open) {
    d.Open();
  } else {
    d.Close();
  }
  // Stays null when no exit leads the door's way; there is then no far side to address.
  message::Buffer* beyond = otherSide == nullptr ? nullptr : s.msg.Observers.Find(otherSide);
  // A door can be the actor itself. Nobody is named then, and both sides just see it move.
  if (s.actor == door) {
    message::SendInfo(beyond, text::TitleFirst(name), how.doorDoes);
    message::SendInfo(s.msg.Observer, text::TitleFirst(name), how.doorDoes);
  } else {
    const std::string plain = names.NameText(name);
    message::SendGood(out, how.actorDone, name, ".");
    message::SendInfo(s.msg.Observer, text::TitleFirst(attr::FindName(*s.actor).TheName("Someone")),
                      how.someoneDoes, plain, ".");
    // The far side learns that the door moved, but not who moved it.
    message::SendInfo(beyond, text::TitleFirst(plain), how.doorDoes);
  }
  s.ok = true;
}

}  // namespace cmd::handlers
