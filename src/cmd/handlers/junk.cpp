/*
 * Finds one Thing among what the actor carries and what lies around, checks that nothing forbids
 * its loss, and disposes of it. The checks run from the Thing itself to its contents at every
 * level looked at, and dispose comes last because nothing after it may rely on the Thing.
 */
#include "cmd/handlers/junk.h"

#include <string>
#include <string_view>

#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/vetoes.h"
#include "cmd/handlers/refusals.h"
#include "cmd/handlers/send_home.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "has/narrative.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {
namespace {

// Whether anything in play inside `t`, however deep, refuses to be junked.
bool holdsUnjunkable(const state& s, const attr::Thing& t, std::size_t depth) {
  // Bounds the recursion. Depth 0 is the Thing's direct contents; past maxNesting the search stops
  // and reports nothing found.
  if (depth > attr::maxNesting) return false;
  constexpr std::string_view word[] = {"JUNK"};
  for (const attr::ThingPtr& inside : attr::FindInventory(t).Contents()) {
    if (attr::CheckAllVetoes(*inside, *s.actor, word) != nullptr) return true;
    if (holdsUnjunkable(s, *inside, depth + 1)) return true;
  }
  return false;
}

}  // namespace

void junk::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to junk... something?");
    return;
  }
  const Things carried = attr::FindInventory(*s.actor).Contents();
  // Without a location the carried Things can still be matched, which lets a location running the
  // command junk what it holds.
  const Things here = s.where == nullptr ? Things{} : s.where->Everything();
  const attr::ThingPtr thing =
      MatchOne(s, "junk", "You can only junk one thing at a time.", {&carried, &here});
  if (thing == nullptr) return;
  const has::Name& name = attr::FindName(*thing);
  if (thing->HasAttr<has::Narrative>()) {
    message::SendBad(out, "You cannot junk ", name.TheName("something"), ".");
    return;
  }
  // Comes before the vetoes and dispose, so leaving here for more locks has changed nothing.
  if (lockOrigins(s, *thing)) return;
  if (Vetoed(s, {thing.get()})) return;
  if (holdsUnjunkable(s, *thing, 0)) {
    message::SendBad(out, text::TitleFirst(name.TheName("something")),
                     " seems to contain something that cannot be junked.");
    return;
  }
  message::SendGood(out, "You junk ", name.TheName("something"), ".");
  // Copied into a string of its own before dispose, so the observers' line does not read the Name
  // of a Thing already gone.
  const std::string noted = name.NameText("something");
  dispose(thing);
  message::SendInfo(s.msg.Observer, "You see ", attr::FindName(*s.actor).TheName("someone"),
                    " junk ", noted, ".");
  s.ok = true;
}

}  // namespace cmd::handlers
