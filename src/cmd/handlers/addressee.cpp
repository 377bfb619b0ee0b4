/*
 * Splits a command into a listener and the text meant for it. Both functions key on the first
 * word, one against the players' aliases and the other against the typed fields.
 */
#include "cmd/handlers/addressee.h"

#include "attr/alias.h"
#include "cmd/handlers/refusals.h"
#include "cmd/state.h"
#include "text/unicode.h"

namespace cmd::handlers {

attr::ThingPtr Addressee(const state& s) {
  if (s.where == nullptr || s.words.empty()) return nullptr;
  attr::ThingPtr found;
  for (const attr::ThingPtr& player : s.where->Players()) {
    if (attr::FindAlias(*player).HasAlias(s.words.front())) found = player;
  }
  return found;
}

std::string TextAfterAddressee(const state& s) {
  if (s.words.empty()) return {};
  for (auto it = s.input.begin(); it != s.input.end(); ++it) {
    // TELL BOB HELLO matches at BOB and returns HELLO.
    if (text::Upper(*it) == s.words.front()) return Joined({it + 1, s.input.end()});
  }
  return {};
}

}  // namespace cmd::handlers
