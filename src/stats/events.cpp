#include "stats/events.h"

#include <atomic>
#include <utility>

namespace stats {
namespace {

std::atomic<std::uint64_t> run{0};
// Written at start-up, before any thread reads it.
std::function<std::size_t()> pendingSource;

}  // namespace

void CountEventRun() {
  run.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t EventsRun() {
  return run.load(std::memory_order_relaxed);
}

void SetEventsPending(std::function<std::size_t()> pending) {
  pendingSource = std::move(pending);
}

std::size_t EventsPending() {
  return pendingSource ? pendingSource() : 0;
}

}  // namespace stats
