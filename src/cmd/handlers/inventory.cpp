/*
 * Lists the contents of the actor's inventory and marks those the body is using, then tells the
 * observers.
 */
#include "cmd/handlers/inventory.h"

#include <string>

#include "attr/body.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {

void inventory::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  const std::vector<attr::ThingPtr> carried = attr::FindInventory(*s.actor).Contents();
  if (carried.empty()) {
    // Empty hands end the command here: ok stays unset and observers see nothing.
    message::SendInfo(out, "You are not carrying anything.");
    return;
  }
  message::Send(out, "You currently have:");
  const has::Body& body = attr::FindBody(*s.actor);
  for (const attr::ThingPtr& t : carried) {
    message::Send(out, "  ", attr::FindName(*t).NameText("something"));
    // Append continues the item's own line, giving the name, " - " and the usage in green.
    if (body.Using(*t)) message::Append(out, " - ", "\033[32m", body.Usage(*t), "\033[0m");
  }
  message::SendInfo(s.msg.Observer, "You see ", attr::FindName(*s.actor).NameText("Someone"),
                    " check over their gear.");
  s.ok = true;
}

}  // namespace cmd::handlers
