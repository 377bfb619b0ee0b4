#include "cmd/handlers/hit.h"

#include <string>
#include <string_view>

#include "attr/health.h"
#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/handlers/send_home.h"
#include "cmd/state.h"
#include "has/inventory.h"
#include "message/buffer.h"

namespace cmd::handlers {
namespace {

constexpr std::int64_t damage = 5;

// Anything here, or the place itself, may forbid fighting.
bool forbidden(state& s, const Things& here) {
  const std::string_view words[] = {s.cmd, "COMBAT"};
  if (Vetoed(s, {s.where->Parent()}, words)) return true;
  for (const attr::ThingPtr& t : here) {
    if (Vetoed(s, {t.get()}, words)) return true;
  }
  return false;
}

}  // namespace

void hit::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You go to hit... someone?");
    return;
  }
  if (s.where == nullptr) return;
  if (s.where->Crowded()) {
    message::SendInfo(out, "It's too crowded in here to start a fight.");
    return;
  }
  const Things here = s.where->Everything();
  const attr::ThingPtr target =
      MatchOne(s, "hit", "You can only hit one person at a time.", {&here});
  if (target == nullptr || forbidden(s, here)) return;

  s.participant = target;
  const std::string hitter = attr::FindName(*s.actor).TheName("Someone");
  if (target == s.actor) {
    message::SendGood(out, "You give yourself a slap. Awake now?");
    message::SendInfo(s.msg.Observer, hitter, " slaps themself.");
    return;
  }
  const std::string victim = attr::FindName(*target).TheName("Someone");
  has::Health& health = attr::FindHealth(*target);
  if (!health.Found()) {
    message::SendBad(out, "Hitting ", victim, " is not going to accomplish much...");
    return;
  }
  // A killing blow makes the victim QUIT, which may need the locks of the places its unique
  // items go home to. They are taken before the blow, so that no round that strikes is ever run
  // again: the damage counts once and every line is seen once.
  if (health.State().current <= damage && lockOrigins(s, *target)) return;

  health.Adjust(-damage);
  message::SendGood(out, "You hit ", victim);
  message::SendBad(s.msg.Participant.get(), hitter, " hits you.");
  message::SendInfo(s.msg.Observer, "You see ", hitter, " hit ", victim, ".");
  if (health.State().current == 0) {
    message::SendGood(out, "You killed ", victim, "!");
    s.msg.Observers.SendInfo("You see ", hitter, " kill ", victim, "!");
    message::SendBad(s.msg.Participant.get(), hitter, " killed you!", "\033[0m", tomb());
    const std::size_t before = s.locks.size();
    s.asParticipant("QUIT");
    if (s.locks.size() != before) return;
    message::Send(s.msg.Participant.get(), "\033[0m", "\n[Press Enter for Main Menu]\n");
  }
  s.ok = true;
}

const std::string& tomb() {
  static const std::string picture = [] {
    constexpr std::string_view drawing =
        "\n      ______\n     /      \\\n    /        \\\n    | R.I.P. |\n    |        |\n"
        "    |        |\n    |        |\n  __|________|__\n";
    constexpr std::string_view hardSpace = "\u2420";
    std::string out;
    for (const char c : drawing) {
      if (c == ' ') {
        out += hardSpace;
      } else {
        out += c;
      }
    }
    return out;
  }();
  return picture;
}

}  // namespace cmd::handlers
