/*
 * Lists the other players to the actor, one name a line, followed by a count.
 */
#include "cmd/handlers/who.h"

#include <string>
#include <vector>

#include "attr/name.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "stats/players.h"

namespace cmd::handlers {

void who::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  const std::vector<std::string> others = stats::List(s.actor);
  if (others.empty()) {
    message::SendInfo(out, "You are all alone in this world.");
    // Leaves before the observer message, so onlookers notice nothing when the list is empty.
    return;
  }
  for (const std::string& name : others) message::Send(out, name);
  message::Send(out, "");
  const std::string count = std::to_string(others.size());
  // Chooses verb and ending together: 1 gives "is currently 1 other player.", 3 gives "are
  // currently 3 other players."
  if (others.size() == 1) {
    message::Send(out, "There is currently ", count, " other player", ".");
  } else {
    message::Send(out, "There are currently ", count, " other player", "s.");
  }
  message::SendInfo(s.msg.Observer, "You see ", attr::FindName(*s.actor).NameText("Someone"),
                    " concentrate for a moment.");
  s.ok = true;
}

}  // namespace cmd::handlers
