/*
 * Filters the handler table's words, dropping the empty one and those that start with # or $, and
 * sends the rest as columns.
 */
#include "cmd/handlers/commands.h"

#include <string>
#include <vector>

#include "cmd/handlers/columns.h"
#include "cmd/state.h"

namespace cmd::handlers {

void commands::process(state& s) {
  std::vector<std::string> words;
  for (std::string& word : HandlerWords()) {
    if (word.empty() || word.starts_with('#') || word.starts_with('$')) continue;
    words.push_back(std::move(word));
  }
  SendColumns(s.msg.Actor.get(), std::move(words));
  s.ok = true;
}

}  // namespace cmd::handlers
