/*
 * Sends the spoken text to the actor and its location, also as channel data, and a vague hint to
 * the ring one move out. The rings are locked before anything is sent.
 */
#include "cmd/handlers/say.h"

#include <string>

#include "attr/name.h"
#include "cmd/handlers/earshot.h"
#include "cmd/handlers/gmcp_data.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void say::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "What did you want to say?");
    return;
  }
  const std::vector<Ring> rings = RingsAround(s, 1);
  // An actor that is nowhere has no rings and stops here, so s.where can be used below.
  if (rings.empty() || LockRings(s, rings)) return;

  bool anybody = false;
  for (const attr::ThingPtr& player : s.where->Players()) anybody = anybody || player != s.actor;
  const std::string said = Joined(s.input);
  if (anybody) {
    const std::string talker = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
    message::SendGood(out, "You say: ", said);
    message::SendInfo(s.msg.Observer, talker, " says: ", said);
    ChannelText(channelSay, talker, said).ToPlayersIn(*s.where, nullptr);
  } else {
    message::SendInfo(out, "Talking to yourself again?");
  }
  // Sent even when the actor is talking to itself, and without the words spoken.
  Hearing(s, rings[1]).SendInfo("You hear talking nearby.");
  s.ok = true;
}

}  // namespace cmd::handlers
