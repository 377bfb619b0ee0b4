#pragma once
// The source of unique identifiers and the count of live unique Things. Both may be used
// from any thread: they are the only process-wide atomics on the paths of Things.

#include <cstdint>
#include <string>

namespace attr::internal {

// "#UID-" and the next value of a 64-bit counter from 0, in upper-case base 36.
std::string NextUID();
// The next value of that counter, for a Thing that formats its UID only when asked. Never
// the same twice in a process; ascending within one thread (threads draw blocks of values).
std::uint64_t NextUIDNumber();
// The identifier of counter value `n`: FormatUID(10) is "#UID-A".
std::string FormatUID(std::uint64_t n);

// The number of live unique Things.
std::uint64_t ThingCount();
void RaiseThingCount();
void LowerThingCount();

}  // namespace attr::internal
