/*
 * Finds one Thing by alias and shows its internal structure. process lets findThing choose the
 * Thing, then either has it write itself to the log or fills a tree that is rendered into the
 * actor's messages. The command counts as done only after the output succeeded; an exception on
 * the way becomes a message to the player.
 */
#include "cmd/diagnostics/dump.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/alias.h"
#include "attr/inventory.h"
#include "cmd/internal/stopwords.h"
#include "cmd/state.h"
#include "config/config.h"
#include "message/buffer.h"
#include "text/tree/tree.h"

namespace cmd::diagnostics {

namespace {

// The last character of both styles is U+2420, the hard space: folding never breaks a tree
// line at its indentation.
constexpr std::string_view asciiStyle = "|-|`\u2420";
// Vertical line, horizontal line, branch, corner and hard space, in the same order as the ASCII
// style.
constexpr std::string_view boxStyle = "\u2502\u2500\u251c\u2514\u2420";

// The first match wins: things here, then those here but out of play, then the actor's inventory,
// and last the location itself. Without a `where`, only the inventory and the actor's own alias
// are tried.
std::shared_ptr<const attr::Thing> findThing(const state& s, std::string_view alias) {
  if (s.where != nullptr) {
    if (attr::ThingPtr t = s.where->Search(alias)) return t;
    if (attr::ThingPtr t = s.where->SearchDisabled(alias)) return t;
  }
  if (attr::ThingPtr t = attr::FindInventory(*s.actor).Search(alias)) return t;
  if (s.where != nullptr) {
    const attr::Thing* location = s.where->Parent();
    if (location != nullptr && attr::FindAlias(*location).HasAlias(alias)) {
      // Answers a pointer that shares ownership, so the location stays alive while it is dumped.
      return location->shared_from_this();
    }
    return nullptr;
  }
  if (attr::FindAlias(*s.actor).HasAlias(alias)) return s.actor;
  return nullptr;
}

// The first word as the player typed it.
std::string typedWord(const state& s) {
  const std::vector<std::string_view> fields(s.input.begin(), s.input.end());
  std::vector<std::string> words = internal::RemoveStopWords(fields);
  return words.empty() ? std::string() : std::move(words.front());
}

}  // namespace

void dump::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (!config::Debug.AllowDump) {
    message::SendBad(out,
                     "The #DUMP, #UDUMP and #LDUMP commands are not available. Server not running "
                     "with configuration option Debug.AllowDump=true");
    return;
  }
  if (s.words.empty()) {
    message::Send(out, "What do you want to dump?");
    return;
  }
  const std::string& alias = s.words.front();
  try {
    const std::shared_ptr<const attr::Thing> thing = findThing(s, alias);
    if (thing == nullptr) {
      message::Send(out, "There is nothing with alias '", alias, "' to dump.");
      return;
    }
    // The command word picks the output, as one handler serves all three commands.
    if (s.cmd == "#LDUMP") {
      thing->DumpToLog("#LDUMP");
    } else {
      text::tree::Tree tree;
      tree.Width = 78;
      tree.Indent = 2;
      tree.Offset = 13;
      tree.Style = std::string(s.cmd == "#UDUMP" ? boxStyle : asciiStyle);
      thing->Dump(tree.Branch());
      message::Send(out, tree.Render());
    }
    s.ok = true;
  } catch (const std::exception& e) {
    message::SendBad(out, "Error dumping ", typedWord(s), ": ", e.what());
  }
}

}  // namespace cmd::diagnostics
