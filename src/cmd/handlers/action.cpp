#include "cmd/handlers/action.h"

#include <algorithm>

#include "attr/action.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "has/inventory.h"

namespace cmd::handlers {
namespace {

// An action stops when its Thing is picked up or goes out of play. A performance whose timer
// fired just as it was stopped still arrives: it finds the Thing carried or out of play and
// neither performs nor comes back.
bool stopped(const state& s) {
  if (s.where == nullptr) return false;
  if (s.where->Carried()) return true;
  const std::vector<attr::ThingPtr> away = s.where->Disabled();
  return std::find(away.begin(), away.end(), s.actor) != away.end();
}

}  // namespace

void action::process(state& s) {
  if (stopped(s)) return;
  const std::size_t before = s.locks.size();
  s.scriptAll(Joined(s.input));
  if (s.locks.size() != before) return;
  attr::FindAction(*s.actor).Schedule();
  s.ok = true;
}

}  // namespace cmd::handlers
