#pragma once
// The command engine's entry points: a line typed by a player, and a command the server runs
// for any Thing (timed events, entering the game).
//
// Both run on the caller's task and return once the command has run with every lock it
// needed and its messages are delivered. An exception thrown by a handler passes through with
// every lock let go; the caller's boundary (the connection, the event queue) reports it.

#include <string>
#include <string_view>

#include "attr/thing.h"

namespace cmd {

// Runs `input` as typed by the player `t`; "$" commands are refused with "Ehh?". A Thing that
// is in no inventory and is not a location runs nothing and gets no prompt.
void Parse(const attr::ThingPtr& t, std::string_view input);
// Runs `input` as a scripted command of any Thing, "$" commands included, and answers the
// command word as it ended up (upper-cased; empty for an empty input).
std::string Script(const attr::ThingPtr& t, std::string_view input);

}  // namespace cmd
