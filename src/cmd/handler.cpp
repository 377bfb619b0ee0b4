/*
 * Keeps the table from command word to handler and runs the handler a command names.
 * RegisterHandlers fills the table through addHandler, which files words upper-cased; findHandler
 * compares them exactly as given, so its caller must pass upper case. dispatchHandler joins the
 * two for a running command: it turns away "$" words outside scripting, then calls process on the
 * handler found.
 */
#include "cmd/handler.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "cmd/act.h"
#include "cmd/action.h"
#include "cmd/cleanup.h"
#include "cmd/close.h"
#include "cmd/commands.h"
#include "cmd/debug.h"
#include "cmd/drop.h"
#include "cmd/dump.h"
#include "cmd/examine.h"
#include "cmd/get.h"
#include "cmd/hit.h"
#include "cmd/hold.h"
#include "cmd/inventory.h"
#include "cmd/junk.h"
#include "cmd/look.h"
#include "cmd/move.h"
#include "cmd/open.h"
#include "cmd/poof.h"
#include "cmd/prompt.h"
#include "cmd/put.h"
#include "cmd/quit.h"
#include "cmd/read.h"
#include "cmd/remove.h"
#include "cmd/reset.h"
#include "cmd/save.h"
#include "cmd/say.h"
#include "cmd/shout.h"
#include "cmd/sneeze.h"
#include "cmd/state.h"
#include "cmd/take.h"
#include "cmd/tell.h"
#include "cmd/version.h"
#include "cmd/wear.h"
#include "cmd/which.h"
#include "cmd/whisper.h"
#include "cmd/who.h"
#include "cmd/wield.h"
#include "text/unicode.h"

namespace cmd {

namespace {

// Lets find take a string_view without building a std::string for each look-up. The map needs
// is_transparent on both the hash and the comparison for that. Stored keys are hashed through the
// same operator as views, so a key and a view of the same characters hash alike.
struct wordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view word) const noexcept {
    return std::hash<std::string_view>{}(word);
  }
};

using handlerTable =
    std::unordered_map<std::string, std::shared_ptr<handler>, wordHash, std::equal_to<>>;

handlerTable& handlers() {
  // Never destroyed: an event task may still look a word up while the process exits.
  static auto* table = new handlerTable;
  return *table;
}

// The blank line: nothing to do, and the player gets a fresh prompt.
class emptyHandler final : public handler {
 public:
  void process(state& s) override { s.ok = true; }
};

}  // namespace

// Each word holds its own share of one object: EXAM and EXAMINE reach the same examine, which
// lives at least as long as either word still refers to it.
void addHandler(std::shared_ptr<handler> h, std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) handlers()[text::Upper(word)] = h;
}

// Erasing a word that is not in the table does nothing.
void TEST_removeHandlers(std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) handlers().erase(text::Upper(word));
}

// The word is not upper-cased here: "look" would miss the entry "LOOK". The plain pointer stays
// good only while the entry is neither replaced nor removed.
handler* findHandler(std::string_view word) {
  const handlerTable& table = handlers();
  auto it = table.find(word);
  return it == table.end() ? nullptr : it->second.get();
}

// The shared pointer keeps the handler alive after its word is removed or replaced, so a test can
// file it again.
std::shared_ptr<handler> TEST_sharedHandler(std::string_view word) {
  const handlerTable& table = handlers();
  auto it = table.find(text::Upper(word));
  return it == table.end() ? nullptr : it->second;
}

// The hash table has no useful order, hence the sort. The blank line's empty word is included and
// sorts first.
std::vector<std::string> handlerWords() {
  std::vector<std::string> words;
  words.reserve(handlers().size());
  for (const auto& [word, h] : handlers()) words.push_back(word);
  std::sort(words.begin(), words.end());
  return words;
}

void dispatchHandler(state& s) {
  // Tested before the look-up, so a typed "$act" gets "Ehh?" although it is registered, and so
  // does a "$" word that does not exist.
  if (s.cmd.starts_with('$') && !s.scripting) {
    message::SendBad(s.msg.Actor.get(), "Ehh?");
    return;
  }
  if (handler* h = findHandler(s.cmd)) {
    h->process(s);
    return;
  }
  message::SendBad(s.msg.Actor.get(), "Eh?");
}

// A second caller that arrives during the first call waits in call_once until the table is
// complete.
void RegisterHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The case written here does not matter: addHandler files this as "$ACT", and "/prompt" below
    // as "/PROMPT".
    addHandler(std::make_shared<act>(), {"$act"});
    addHandler(std::make_shared<action>(), {"$action"});
    addHandler(std::make_shared<cleanup>(), {"$cleanup"});
    addHandler(std::make_shared<poof>(), {"$POOF"});
    addHandler(std::make_shared<reset>(), {"$reset"});
    // Without this entry an empty command word would be answered with "Eh?".
    addHandler(std::make_shared<emptyHandler>(), {""});
    addHandler(std::make_shared<close>(), {"CLOSE"});
    addHandler(std::make_shared<commands>(), {"COMMANDS"});
    addHandler(std::make_shared<debug>(), {"#DEBUG"});
    addHandler(std::make_shared<drop>(), {"DROP"});
    addHandler(std::make_shared<dump>(), {"#DUMP", "#UDUMP", "#LDUMP"});
    addHandler(std::make_shared<examine>(), {"EXAM", "EXAMINE"});
    addHandler(std::make_shared<get>(), {"GET"});
    addHandler(std::make_shared<hit>(), {"HIT"});
    addHandler(std::make_shared<hold>(), {"HOLD"});
    addHandler(std::make_shared<inventory>(), {"INV", "INVENTORY"});
    addHandler(std::make_shared<junk>(), {"JUNK"});
    addHandler(std::make_shared<look>(), {"L", "LOOK"});
    addHandler(std::make_shared<open>(), {"OPEN"});
    addHandler(std::make_shared<prompt>(), {"/prompt"});
    addHandler(std::make_shared<put>(), {"PUT"});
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
    // One object serves all twenty direction words and is told nothing about them here; the word
    // in s.cmd is what sets NORTH apart from SOUTH.
    addHandler(std::make_shared<move>(),
               {"N",     "NE",        "E",    "SE",        "S",         "SW",   "W",
                "NW",    "U",         "D",    "NORTH",     "NORTHEAST", "EAST", "SOUTHEAST",
                "SOUTH", "SOUTHWEST", "WEST", "NORTHWEST", "UP",        "DOWN"});
  });
}

// The picture is built on the first call, once even if threads race for it, and the reference
// stays valid for later callers.
const std::string& tomb() {
  static const std::string picture = [] {
    constexpr std::string_view drawing =
        "\n      ______\n     /      \\\n    /        \\\n    | R.I.P. |\n    |        |\n"
        "    |        |\n    |        |\n  __|________|__\n";
    constexpr std::string_view hardSpace = "\u2420";
    std::string out;
    // The hard space takes several bytes in place of one, so the picture is built in a new string;
    // line breaks pass through unchanged.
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

}  // namespace cmd
