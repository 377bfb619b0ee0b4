/*
 * Holds the table from command words to handlers and runs the handler for a command. The functions
 * that add, remove or share a handler upper-case the word themselves, whereas dispatchHandler
 * looks up s.cmd as it stands, so that must already be upper-cased. Nothing here locks, so changes
 * to the table must not overlap with look-ups.
 */
#include "cmd/handler.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "cmd/handler_testing.h"
#include "cmd/state.h"
#include "text/unicode.h"

namespace cmd {

namespace {

// Being transparent, together with std::equal_to<>, lets find take a string_view without building
// a std::string.
struct wordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view word) const noexcept {
    return std::hash<std::string_view>{}(word);
  }
};

using handlerTable =
    std::unordered_map<std::string, std::shared_ptr<handler>, wordHash, std::equal_to<>>;

handlerTable& registered() {
  // Never destroyed: an event task may still look a word up while the process exits.
  static auto* table = new handlerTable;
  return *table;
}

// The handler filed under the upper-cased `word`, or null.
handler* findHandler(std::string_view word) {
  const handlerTable& table = registered();
  auto it = table.find(word);
  return it == table.end() ? nullptr : it->second.get();
}

}  // namespace

void addHandler(std::shared_ptr<handler> h, std::initializer_list<std::string_view> words) {
  // The words share one handler object, so removing one word leaves the others working.
  for (const std::string_view word : words) registered()[text::Upper(word)] = h;
}

void RemoveHandlers(std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) registered().erase(text::Upper(word));
}

// The caller becomes a co-owner, so the handler survives the removal of its word.
std::shared_ptr<handler> SharedHandler(std::string_view word) {
  const handlerTable& table = registered();
  auto it = table.find(text::Upper(word));
  return it == table.end() ? nullptr : it->second;
}

std::vector<std::string> HandlerWords() {
  std::vector<std::string> words;
  words.reserve(registered().size());
  for (const auto& [word, h] : registered()) words.push_back(word);
  std::sort(words.begin(), words.end());
  return words;
}

void dispatchHandler(state& s) {
  // Tested before the look-up, so a "$" word gets the same answer whether or not it has a handler.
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

}  // namespace cmd
