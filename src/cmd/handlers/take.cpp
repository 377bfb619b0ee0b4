#include "cmd/handlers/take.h"

#include <cstddef>
#include <string>
#include <vector>

#include "attr/body.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "cmd/handlers/container.h"
#include "cmd/handlers/refusals.h"
#include "cmd/handlers/taking.h"
#include "cmd/state.h"
#include "has/narrative.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

namespace {

constexpr containerTexts takeTexts{
    .unknownAlone = {"What did you want to take '", "' out of?"},
    .unknown = {"You see no '", "' to take things out of."},
    .notEnoughAlone = {"What did you want to take '", "' out of?"},
    .notEnough = {"You don't see that many '", "' to take things out of."},
    .severalAlone = "You go to take things out of... something?",
    .several = "You can only take things from one container at a time.",
    .byTheName = true,
    .containerAlone = {"Did you want to take something from ", "?"},
    .notContainerAlone = {"You cannot take anything from ", "."},
    .notContainer = {"You cannot take anything from ", "."},
    .veto = "TAKEOUT",
};

}  // namespace

void take::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to take something out of something else...");
    return;
  }
  const namedContainer container = findContainer(s, takeTexts);
  if (container.thing == nullptr) return;

  const has::Name& containerName = attr::FindName(*container.thing);
  const std::string display = containerName.TheName("something");
  has::Inventory& from = *container.inventory;
  const std::vector<Result> results =
      MatchAll({.actor = s.actor.get(), .everyItem = true}, container.words, from.Everything());
  if (LockSpawnOrigins(s, results)) return;

  const std::string name = containerName.NameText("something");
  const std::string actor = attr::FindName(*s.actor).TheName("someone");
  // TAKE ALL from a container with nothing to take (only ALL alone can name nothing): the actor
  // rummages in vain, as for words that name nothing.
  if (results.empty()) {
    message::SendBad(out, text::TitleFirst(display), " does not seem to contain anything.");
    message::SendInfo(s.msg.Observer, "You see ", actor, " rummage around in ", name, ".");
    s.ok = true;
    return;
  }
  has::Inventory& into = attr::FindInventory(*s.actor);
  const has::Body& body = attr::FindBody(*container.thing);
  // Each of the two observer messages is told at most once, however many items fail. Kept
  // here rather than in the handler, which every task shares.
  bool rummage = false;
  bool trouble = false;
  bool took = false;
  for (const Result& r : results) {
    if (!r.Unknown.empty()) {
      message::SendBad(out, text::TitleFirst(display), " does not seem to contain '", r.Unknown,
                       "'.");
      if (!rummage) {
        message::SendInfo(s.msg.Observer, "You see ", actor, " rummage around in ", name, ".");
        rummage = true;
      }
      continue;
    }
    if (!r.NotEnough.empty()) {
      message::SendBad(out, "There are not that many '", r.NotEnough, "' to take from ", display,
                       ".");
      continue;
    }
    const std::string item = attr::FindName(*r).TheName("something");
    if (!into.Found()) {
      message::SendBad(out, "You have nowhere to put ", item, " if you remove it from ", display,
                       ".");
      continue;
    }
    if (Vetoed(s, *r, "TAKE")) continue;
    // What the container's own body uses stays with it: taken, it would be gone while the
    // body still wore, wielded or held it.
    if (r->HasAttr<has::Narrative>() || body.Using(*r)) {
      message::SendBad(out, "For some reason you cannot take ", item, " from ", display, ".");
      if (!trouble) {
        message::SendInfo(s.msg.Observer, "You see ", actor,
                          " having trouble removing something from ", name, ".");
        trouble = true;
      }
      continue;
    }
    const attr::ThingPtr taken = TakeInto(r.Thing, into);
    message::SendGood(out, "You take ", attr::FindName(*taken).TheName("something"), " out of ",
                      display, ".");
    took = true;
  }
  if (took) {
    message::SendInfo(s.msg.Observer, "You see ", actor, " take something out of ", name, ".");
  }
  s.ok = true;
}

}  // namespace cmd::handlers
