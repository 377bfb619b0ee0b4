/*
 * Runs the player's words through the matcher and reports each result, without acting on what was
 * found. Failures are told to the player one by one and do not stop the loop.
 */
#include "cmd/handlers/which.h"

#include <vector>

#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void which::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You look around for nothing in particular.");
    return;
  }
  if (s.where == nullptr) return;
  const Things carried = attr::FindInventory(*s.actor).Contents();
  const Things here = s.where->Everything();
  bool noted = false;
  // The order of the lists decides what a number picks: with one lamp carried and two lying here,
  // 2ND LAMP becomes the range 1 to 2 and selects the first lamp lying here.
  for (const Result& r : MatchAll({.actor = s.actor.get()}, s.words, carried, here)) {
    if (!r.Unknown.empty()) {
      message::SendBad(out, "You see no '", r.Unknown, "' here.");
      continue;
    }
    if (!r.NotEnough.empty()) {
      message::SendBad(out, "You don't see that many '", r.NotEnough, "' here.");
      continue;
    }
    noted = true;
    const std::string name = attr::FindName(*r).NameText("something");
    // The candidates come from two lists only, so what is not directly in this location is
    // reported as carried.
    if (attr::FindLocate(*r).Where() == s.where.get()) {
      message::SendGood(out, "You see ", name, " here.");
    } else {
      message::SendGood(out, "You are carrying ", name, ".");
    }
  }
  message::SendInfo(
      s.msg.Observer, text::TitleFirst(attr::FindName(*s.actor).TheName("Someone")),
      noted ? " looks around taking note of various things." : " looks around for something.");
  s.ok = true;
}

}  // namespace cmd::handlers
