/*
 * Finds one Thing among what is here and what is carried, leaving refusals of the words to
 * OneThing, then shows its writing to the actor alone. Observers learn who reads what, but not the
 * text.
 */
#include "cmd/handlers/read.h"

#include <string>

#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/writing.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {

void read::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "Did you want to read something specific?");
    return;
  }
  if (s.where == nullptr) return;
  const Things here = s.where->Everything();
  const Things carried = attr::FindInventory(*s.actor).Contents();
  const attr::ThingPtr thing =
      OneThing(s, Match({.actor = s.actor.get()}, s.words, here, carried),
               {.tail = "' to read.", .several = "You can only read one thing at a time."});
  if (thing == nullptr) return;

  const has::Name& name = attr::FindName(*thing);
  const std::string writing = attr::FindWriting(*thing).WritingText();
  // Refused before anything is sent to the observers, so they hear nothing of a failed attempt.
  if (writing.empty()) {
    message::SendBad(out, "You see no writing on ", name.TheName("something"), " to read.");
    return;
  }
  // The escape code resets the terminal's colour after the first line, so the writing itself
  // appears uncoloured.
  message::SendGood(out, "You read ", name.TheName("something"), ".", "\033[0m", "\n", writing);
  message::SendInfo(s.msg.Observer, "You see ", attr::FindName(*s.actor).TheName("Someone"),
                    " read ", name.NameText("something"), ".");
  s.ok = true;
}

}  // namespace cmd::handlers
