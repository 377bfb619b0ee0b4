/*
 * Files the handlers of the command words in the engine's table, in one pass that runs once
 * however often Register is called. Each call pairs one new handler object with the list of words
 * that reach it, so aliases such as INV and INVENTORY share an object. What differs between two
 * uses of a command travels in the state passed to process, not in the handler.
 */
#include "cmd/handlers/handlers.h"

#include <memory>
#include <mutex>

#include "cmd/diagnostics/debug.h"
#include "cmd/diagnostics/dump.h"
#include "cmd/handler.h"
#include "cmd/handlers/act.h"
#include "cmd/handlers/action.h"
#include "cmd/handlers/cleanup.h"
#include "cmd/handlers/close.h"
#include "cmd/handlers/commands.h"
#include "cmd/handlers/drop.h"
#include "cmd/handlers/equipment_list.h"
#include "cmd/handlers/examine.h"
#include "cmd/handlers/exits.h"
#include "cmd/handlers/get.h"
#include "cmd/handlers/help.h"
#include "cmd/handlers/hit.h"
#include "cmd/handlers/hold.h"
#include "cmd/handlers/inventory.h"
#include "cmd/handlers/junk.h"
#include "cmd/handlers/look.h"
#include "cmd/handlers/move.h"
#include "cmd/handlers/open.h"
#include "cmd/handlers/poof.h"
#include "cmd/handlers/prompt.h"
#include "cmd/handlers/put.h"
#include "cmd/handlers/quit.h"
#include "cmd/handlers/read.h"
#include "cmd/handlers/remove.h"
#include "cmd/handlers/reset.h"
#include "cmd/handlers/restart.h"
#include "cmd/handlers/save.h"
#include "cmd/handlers/say.h"
#include "cmd/handlers/shout.h"
#include "cmd/handlers/sneeze.h"
#include "cmd/handlers/take.h"
#include "cmd/handlers/tell.h"
#include "cmd/handlers/version.h"
#include "cmd/handlers/wear.h"
#include "cmd/handlers/which.h"
#include "cmd/handlers/whisper.h"
#include "cmd/handlers/who.h"
#include "cmd/handlers/wield.h"
#include "cmd/state.h"

namespace cmd::handlers {

namespace {

// The blank line: nothing to do, and the player gets a fresh prompt.
class emptyHandler final : public handler {
 public:
  // Setting ok is the whole job: no message is sent.
  void process(state& s) override { s.ok = true; }
};

}  // namespace

void Register() {
  // Static, so that later calls see the same flag; a plain local would be new each time and the
  // table would be filled again.
  static std::once_flag once;
  std::call_once(once, [] {
    addHandler(std::make_shared<act>(), {"$act"});
    addHandler(std::make_shared<action>(), {"$action"});
    addHandler(std::make_shared<cleanup>(), {"$cleanup"});
    addHandler(std::make_shared<poof>(), {"$POOF"});
    addHandler(std::make_shared<reset>(), {"$reset"});
    addHandler(std::make_shared<emptyHandler>(), {""});
    // The names close, open, read and remove may also exist as C library functions in the global
    // namespace. This code sits in cmd::handlers, so lookup finds the classes first.
    addHandler(std::make_shared<close>(), {"CLOSE"});
    addHandler(std::make_shared<commands>(), {"COMMANDS"});
    addHandler(std::make_shared<diagnostics::debug>(), {"#DEBUG"});
    addHandler(std::make_shared<drop>(), {"DROP"});
    addHandler(std::make_shared<diagnostics::dump>(), {"#DUMP", "#UDUMP", "#LDUMP"});
    addHandler(std::make_shared<restart>(), {"#RESTART"});
    addHandler(std::make_shared<equipmentList>(), {"EQ", "EQUIPMENT"});
    // LOOK with words scripts EXAMINE by this spelling, so the long form must stay registered.
    addHandler(std::make_shared<examine>(), {"EXAM", "EXAMINE"});
    addHandler(std::make_shared<exits>(), {"EXITS"});
    addHandler(std::make_shared<get>(), {"GET"});
    addHandler(std::make_shared<helpCommand>(), {"HELP"});
    // HIT passes the command word it was called by to the veto check, next to COMBAT, so another
    // alias here would be checked as its own word.
    addHandler(std::make_shared<hit>(), {"HIT"});
    addHandler(std::make_shared<hold>(), {"HOLD"});
    addHandler(std::make_shared<inventory>(), {"INV", "INVENTORY"});
    addHandler(std::make_shared<junk>(), {"JUNK"});
    // MOVE ends by scripting LOOK to show the new location, so that word must stay.
    addHandler(std::make_shared<look>(), {"L", "LOOK"});
    addHandler(std::make_shared<open>(), {"OPEN"});
    addHandler(std::make_shared<prompt>(), {"/prompt"});
    addHandler(std::make_shared<put>(), {"PUT"});
    // A killing blow in HIT makes the victim run QUIT by this word.
    addHandler(std::make_shared<quit>(), {"QUIT"});
    addHandler(std::make_shared<read>(), {"READ"});
    addHandler(std::make_shared<remove>(), {"REMOVE"});
    addHandler(std::make_shared<save>(), {"SAVE"});
    addHandler(std::make_shared<say>(), {"SAY", "\""});
    addHandler(std::make_shared<shout>(), {"SHOUT"});
    addHandler(std::make_shared<sneeze>(), {"SNEEZE"});
    addHandler(std::make_shared<take>(), {"TAKE"});
    addHandler(std::make_shared<tell>(), {"TELL", "TALK"});
    addHandler(std::make_shared<version>(), {"VERSION"});
    addHandler(std::make_shared<wear>(), {"WEAR"});
    addHandler(std::make_shared<which>(), {"WHICH"});
    addHandler(std::make_shared<whisper>(), {"WHISPER"});
    addHandler(std::make_shared<who>(), {"WHO"});
    addHandler(std::make_shared<wield>(), {"WIELD"});
    // One object serves all twenty words: move::process reads the typed word from s.cmd and asks
    // the exits which direction it means. A word added here that NormalizeDirection does not know
    // would get "You wanted to go which way!?" as its answer.
    addHandler(std::make_shared<move>(),
               {"N",     "NE",        "E",    "SE",        "S",         "SW",   "W",
                "NW",    "U",         "D",    "NORTH",     "NORTHEAST", "EAST", "SOUTHEAST",
                "SOUTH", "SOUTHWEST", "WEST", "NORTHWEST", "UP",        "DOWN"});
  });
}

}  // namespace cmd::handlers
