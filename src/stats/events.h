#pragma once
// What the metrics report of the server's event queue, which only the program that made the
// queue knows: it counts the events run and tells how to read the events pending.
//
// Thread-safe.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace stats {

// Counts one event run (its script called).
void CountEventRun();
std::uint64_t EventsRun();
// Where the events pending are read; empty (the default) reads 0. Set at start-up.
void SetEventsPending(std::function<std::size_t()> pending);
std::size_t EventsPending();

}  // namespace stats
