#pragma once
// #DUMP, #UDUMP and #LDUMP: the internal structure of one Thing as a tree, drawn for the
// player (#DUMP with ASCII lines, #UDUMP with box-drawing characters) or written to the log
// (#LDUMP); refused unless the setting Debug.AllowDump is on. The Thing is found by alias
// here (out of play too), in the actor's inventory, or as the location itself.
//
// A dump reads under the command's locks, and each Thing through its own read lock, taken one
// at a time: it never waits for a lock while holding a Thing's.

#include "cmd/handler.h"

namespace cmd::diagnostics {

class dump final : public handler {
 public:
  void process(state& s) override;
};

}  // namespace cmd::diagnostics
