/*
 * Finds the listener, takes the locks of the rings, and only then works out and delivers the
 * speech. TELL and TALK share this path and differ only in their prompts for a missing listener or
 * text. The speaker, the listener and the onlookers get the words, each in their own phrasing; one
 * move away only the sound of talking carries.
 */
#include "cmd/handlers/tell.h"

#include <string>

#include "attr/name.h"
#include "cmd/handlers/addressee.h"
#include "cmd/handlers/earshot.h"
#include "cmd/handlers/gmcp_data.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void tell::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  const bool talk = s.cmd == "TALK";
  if (s.words.empty()) {
    message::SendInfo(
        out, talk ? "Who did you want to talk to?" : "You go to tell someone something...");
    return;
  }
  const attr::ThingPtr listener = Addressee(s);
  if (listener == nullptr) {
    // Quotes only the first word: with the words BOB HELLO and nobody found, the reply names
    // 'BOB'.
    message::SendBad(out, "There is no '", s.words.front(), "' here to talk to.");
    return;
  }
  const std::vector<Ring> rings = RingsAround(s, 1);
  if (rings.empty() || LockRings(s, rings)) return;

  // Set after the lock check, so a run that ends to ask for locks leaves the participant as it
  // was.
  s.participant = listener;
  const std::string them = attr::FindName(*listener).TheName("someone");
  const std::string said = TextAfterAddressee(s);
  if (said.empty()) {
    if (talk) {
      message::SendInfo(out, "What did you want say to ", them, "?");
    } else {
      message::SendBad(out, "What did you want to tell ", them, "?");
    }
    return;
  }
  const std::string actor = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
  message::SendGood(out, "You say to ", them, ": ", said);
  message::SendInfo(s.msg.Participant.get(), actor, " says to you: ", said);
  message::SendInfo(s.msg.Observer, actor, " says to ", them, ": ", said);
  ChannelText(channelTell, actor, said).ToPlayersIn(*s.where, nullptr);
  Hearing(s, rings[1]).SendInfo("You hear talking nearby.");
  s.ok = true;
}

}  // namespace cmd::handlers
