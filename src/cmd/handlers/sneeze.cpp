/*
 * Gathers locks in two widening passes, then sends the sneeze outwards, fainter with distance.
 */
#include "cmd/handlers/sneeze.h"

#include "attr/name.h"
#include "cmd/handlers/earshot.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {

void sneeze::process(state& s) {
  std::vector<Ring> rings;
  // The second pass replaces the rings of the first, so rings[2] is there once the loop ends.
  // Nothing is sent before then, as a lock request ends the run.
  for (const int radius : {1, 2}) {
    rings = RingsAround(s, radius);
    if (rings.empty()) return;
    for (const Ring& ring : rings) {
      if (LockRing(s, ring)) return;
    }
  }
  message::SendGood(s.msg.Actor.get(), "You sneeze. Aaahhhccchhhooo!");
  message::SendInfo(s.msg.Observer, "You see ", attr::FindName(*s.actor).NameText("Someone"),
                    " sneeze.");
  Hearing(s, rings[1]).SendInfo("You hear a loud sneeze.");
  Hearing(s, rings[2]).SendInfo("You hear a sneeze.");
  s.ok = true;
}

}  // namespace cmd::handlers
