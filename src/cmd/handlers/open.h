#pragma once
// OPEN: opens a door here. A door stands between its location and the one its exit leads to,
// so both are locked and the players on both sides are told; the other side hears only that
// the door opens, never who opened it. A door's own timed return runs "OPEN <its uid>" with
// the door as actor, and then both sides are told with no actor message.

#include <string_view>

#include "cmd/handler.h"
#include "cmd/handlers/refusals.h"

namespace cmd::handlers {

class open final : public handler {
 public:
  void process(state& s) override;
};

// What OPEN and CLOSE say and do; they differ only in these.
struct swing {
  bool open;
  std::string_view ask;          // "What did you want to open?"
  oneThingTexts refusals;        // for the description of the door
  bool nameDefaultIsWords;       // the door's name defaults to the typed words, else "something"
  std::string_view cannot;       // "You cannot open "
  std::string_view already;      // " is already open."
  std::string_view actorDone;    // "You open "
  std::string_view someoneDoes;  // " opens "
  std::string_view doorDoes;     // " opens."
};
// Runs OPEN or CLOSE as `how` says.
void SwingDoor(state& s, const swing& how);

}  // namespace cmd::handlers
