/*
 * Sends one shout in three strengths: named and in full where the actor stands, in full but
 * unnamed one move away, and as mere noise two moves away. Every message waits until the locks are
 * held, since a run that stops to ask for locks is repeated and would otherwise send its text
 * twice.
 */
#include "cmd/handlers/shout.h"

#include <string>

#include "attr/name.h"
#include "cmd/handlers/earshot.h"
#include "cmd/handlers/gmcp_data.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

void shout::process(state& s) {
  if (s.words.empty()) {
    message::SendInfo(s.msg.Actor.get(), "You go to shout something...");
    return;
  }
  const std::vector<Ring> rings = RingsAround(s, 2);
  // The empty test also guards the rings[1] and rings[2] lookups below.
  if (rings.empty() || LockRings(s, rings)) return;

  const std::string shouted = Joined(s.input);
  const std::string talker = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
  message::SendGood(s.msg.Actor.get(), "You shout: ", shouted);
  message::SendInfo(s.msg.Observer, talker, " shouts: ", shouted);
  Hearing(s, rings[1]).SendInfo("You hear someone shout: ", shouted);
  ChannelText(channelShout, talker, shouted).ToPlayersIn(*s.where, nullptr);
  ChannelText nearby(channelShout, "Someone", shouted);
  for (const has::Inventory* inventory : rings[1]) nearby.ToPlayersIn(*inventory, nullptr);
  Hearing(s, rings[2]).SendInfo("You hear shouting nearby.");
  s.ok = true;
}

}  // namespace cmd::handlers
