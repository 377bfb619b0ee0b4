/*
 * Sends the smoke message to the observers of the actor's location, then runs LOOK by script to
 * show the newcomer its surroundings.
 */
#include "cmd/handlers/poof.h"

#include <string>

#include "attr/name.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {

void poof::process(state& s) {
  message::SendGood(s.msg.Observer, "There is a cloud of smoke from which ",
                    attr::FindName(*s.actor).NameText("Someone"),
                    " emerges coughing and spluttering.");
  s.script(true, false, false, "LOOK");
}

}  // namespace cmd::handlers
