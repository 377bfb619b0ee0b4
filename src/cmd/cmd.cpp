/*
 * Wraps a Thing and an input line in a state and calls sync until it answers true; Script also
 * sets the scripting flag first and returns the command word.
 */
#include "cmd/cmd.h"

#include <utility>

#include "cmd/state.h"

namespace cmd {

namespace {

void run(state& s) {
  while (!s.sync()) {
  }
}

}  // namespace

void Parse(const attr::ThingPtr& t, std::string_view input) {
  state s(t);
  s.tokenizeInput(input);
  run(s);
}

std::string Script(const attr::ThingPtr& t, std::string_view input) {
  state s(t);
  s.tokenizeInput(input);
  s.scripting = true;
  run(s);
  return std::move(s.cmd);
}

}  // namespace cmd
