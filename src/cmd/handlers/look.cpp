/*
 * Shows a location from top to bottom: title, descriptions, who and what is there, exits. The same
 * visit sends Room.Info, so a player's client data follows the text. A player's LOOK with words
 * never gets that far, as it is handed to EXAMINE.
 */
#include "cmd/handlers/look.h"

#include <string>
#include <vector>

#include "attr/description.h"
#include "attr/exits.h"
#include "attr/name.h"
#include "cmd/handlers/gmcp_data.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "has/inventory.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void look::process(state& s) {
  // LOOK STATUE and LOOK AT STATUE mean EXAMINE STATUE to every player who has used a MUD.
  // Scripts keep the plain LOOK whatever follows it.
  if (!s.words.empty() && !s.scripting) {
    // LOOK AT STATUE passes on STATUE, and LOOK STATUE passes on the same. LOOK AT alone leaves no
    // words, so EXAMINE runs without any.
    const bool at = s.words.front() == "AT";
    const std::vector<std::string> what(s.words.begin() + (at ? 1 : 0), s.words.end());
    s.scriptAll("EXAMINE", Joined(what));
    return;
  }
  if (s.where == nullptr) return;  // a location running a script has nowhere to look at
  const attr::Thing* location = s.where->Parent();
  if (location == nullptr) return;
  message::Buffer* out = s.msg.Actor.get();

  message::Send(out, "\033[36m", text::TitleFirst(attr::FindName(*location).NameText("Somewhere")),
                "\033[0m");
  message::Send(out, "");
  for (const has::Description* d : attr::FindAllDescription(*location)) {
    // Appended, so several descriptions run on as one text.
    message::Append(out, d->DescriptionText());
  }
  message::Send(out, "");

  // Measured so that the blank line before the exits is sent only if something was listed. An
  // actor alone in a room without items is skipped in the loop, the length stays the same and no
  // blank line follows.
  const int before = message::Len(out);
  if (s.where->Crowded()) {
    message::Send(out, "\033[32m", "You see a crowd here.");
  } else {
    for (const attr::ThingPtr& player : s.where->Players()) {
      if (player == s.actor) continue;
      message::Send(out, "\033[32m", "You see ", attr::FindName(*player).NameText("someone"),
                    " here.");
    }
    for (const attr::ThingPtr& thing : s.where->Contents()) {
      message::Send(out, "\033[33m", "You see ", attr::FindName(*thing).NameText("something"),
                    " here.");
    }
  }
  if (message::Len(out) != before) message::Send(out, "");
  message::Send(out, "\033[36m", attr::FindExits(*location).List());
  SendRoomInfo(*s.actor, *location);

  message::SendInfo(s.msg.Observer, text::TitleFirst(attr::FindName(*s.actor).NameText("Someone")),
                    " starts looking around.");
  s.ok = true;
}

}  // namespace cmd::handlers
