/*
 * Sends one line to the actor and to the location's observers: the actor's name with a capital, a
 * space, then the input rejoined. Without words it only prompts the actor and leaves ok alone.
 */
#include "cmd/handlers/act.h"

#include <string>

#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void act::process(state& s) {
  if (s.words.empty()) {
    message::SendInfo(s.msg.Actor.get(), "What was it that you wanted to act out?");
    return;
  }
  const std::string line =
      text::TitleFirst(attr::FindName(*s.actor).TheName("Something")) + " " + Joined(s.input);
  message::SendInfo(s.msg.Actor.get(), line);
  // A crowded location's observer buffer is silent from the start.
  message::SendInfo(s.msg.Observer, line);
  s.ok = true;
}

}  // namespace cmd::handlers
