#pragma once
// handler: what a command word does. The engine looks the command word up in one table filled
// at start-up and calls the handler's process with the command's state.
//
// Thread-safety: the table is written only by addHandler during start-up, before any command
// runs, and only read afterwards, so look-ups take no lock. Handlers are stateless (or guard
// what they keep) since many tasks call them at once.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cmd {

class state;

class handler {
 public:
  virtual ~handler() = default;
  // Runs the command in `s`; see state.h for the rules a handler follows.
  virtual void process(state& s) = 0;
};

// Files `h` under every word, upper-cased; a word registered before is replaced. Start-up
// (and test set-up) only: never while commands may run.
void addHandler(std::shared_ptr<handler> h, std::initializer_list<std::string_view> words);
// Every registered word, sorted.
std::vector<std::string> HandlerWords();

// Runs the handler of `s.cmd`: "Ehh?" (red) for a "$" word outside scripting, "Eh?" (red)
// for a word without a handler.
void dispatchHandler(state& s);

}  // namespace cmd
