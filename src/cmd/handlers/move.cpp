/*
 * Takes the actor through the exit named by the command word. The checks run from cheap to costly:
 * a known direction, an exit that way, the destination's lock, then the vetoes. After the move the
 * two places are told and a scripted LOOK shows the new one.
 */
#include "cmd/handlers/move.h"

#include <string>
#include <string_view>
#include <vector>

#include "attr/exits.h"
#include "attr/name.h"
#include "attr/vetoes.h"
#include "cmd/state.h"
#include "has/inventory.h"
#include "message/buffer.h"
#include "message/buffers.h"

namespace cmd::handlers {

namespace {

// The first veto any Thing here, or the location itself, has against `word`.
has::VetoPtr vetoOf(const state& s, const attr::Thing& location, std::string_view word) {
  const std::string_view words[] = {word};
  for (const attr::ThingPtr& t : s.where->Everything()) {
    // The Things here are asked before the location, so their message wins when both object.
    if (has::VetoPtr veto = attr::CheckAllVetoes(*t, *s.actor, words)) return veto;
  }
  return attr::CheckAllVetoes(location, *s.actor, words);
}

}  // namespace

void move::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  const attr::Thing* location = s.where == nullptr ? nullptr : s.where->Parent();
  has::Exits& exits = location == nullptr ? attr::Exits::Absent() : attr::FindExits(*location);
  if (!exits.Found()) {
    message::SendInfo(out, "You can't see anywhere to go from here.");
    return;
  }
  const has::DirectionResult direction = exits.NormalizeDirection(s.cmd);
  if (!direction.ok()) {
    message::SendBad(out, "You wanted to go which way!?");
    return;
  }
  const std::string name = exits.ToName(direction.direction);
  has::Inventory* to = exits.LeadsTo(direction.direction);
  if (to == nullptr) {
    message::SendBad(out, "You can't go ", name, " from here!");
    return;
  }
  // Nothing has been moved or said yet, so the command can start over once it holds the lock.
  if (!s.CanLock(to)) return s.AddLock(to);

  if (const has::VetoPtr veto = vetoOf(s, *location, s.cmd)) {
    message::SendBad(out, veto->Message());
    return;
  }

  // Kept before MovedTo, because the departure message still needs the place left behind.
  has::Inventory* from = s.where.get();
  from->Move(s.actor, *to);
  s.MovedTo(*to);
  const std::string who = attr::FindName(*s.actor).NameText("someone");
  message::SendInfo(s.msg.Observers.Find(from), "You see ", who, " go ", name, ".");
  // Sent after MovedTo, so it reaches observers of the destination.
  message::SendInfo(s.msg.Observer, "You see ", who, " enter.");

  s.script(true, false, false, "LOOK");
}

}  // namespace cmd::handlers
