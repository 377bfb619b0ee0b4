/*
 * Passes words from the actor to one listener in the same location, while onlookers learn only who
 * whispered to whom. The listener is found first, then the text after the name is taken; if either
 * is missing, the actor alone is told and s.ok is not set here.
 */
#include "cmd/handlers/whisper.h"

#include <string>

#include "attr/name.h"
#include "cmd/handlers/addressee.h"
#include "cmd/handlers/gmcp_data.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void whisper::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to whisper something to someone...");
    return;
  }
  const attr::ThingPtr listener = Addressee(s);
  if (listener == nullptr) {
    message::SendBad(out, "There is no '", s.words.front(), "' here to whisper to.");
    return;
  }
  s.participant = listener;
  const std::string them = attr::FindName(*listener).TheName("someone");
  const std::string said = TextAfterAddressee(s);
  if (said.empty()) {
    message::SendBad(out, "What did you want to whisper to ", them, "?");
    return;
  }
  const std::string actor = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
  message::SendGood(out, "You whisper to ", them, ": ", said);
  message::SendInfo(s.msg.Participant.get(), actor, " whispers to you: ", said);
  message::SendInfo(s.msg.Observer, actor, " whispers something to ", them, ".");
  // Addressed to the two Things one by one, not to the players of the location as TELL does, which
  // would give the words away to the onlookers.
  ChannelText whispered(channelWhisper, actor, said);
  whispered.To(*s.actor);
  whispered.To(*listener);
  s.ok = true;
}

}  // namespace cmd::handlers
