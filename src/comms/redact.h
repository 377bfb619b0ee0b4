#pragma once
// Keeping network addresses out of the log: with Server.LogClient off, no log line may show
// where a player connects from.

#include <initializer_list>
#include <string>
#include <string_view>

namespace comms {

// `text` with every occurrence of each of `addresses`, in the order given, replaced by "???".
// Give the whole address (host:port) before its host alone.
std::string Redact(std::string text, std::initializer_list<std::string_view> addresses);

}  // namespace comms
