#pragma once
// The server's own command words: each handler of this folder (and the diagnostic ones) filed
// in the engine's table under the words players and scripts type.

namespace cmd::handlers {

// Enters every handler into the engine's table (cmd/handler.h). Start-up only, before any
// command runs; calling it again changes nothing.
void Register();

}  // namespace cmd::handlers
