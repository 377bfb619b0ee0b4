// The event queue: the cost of a pending event in memory and in time, and how fast events
// that fall due together are run.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "attr/name.h"
#include "attr/thing.h"
#include "event/clock.h"
#include "event/queue.h"

namespace {

// Bytes held by live allocations, so that what a pending event keeps can be reported.
std::atomic<std::int64_t> liveBytes{0};

}  // namespace

// The replaced operators pair malloc with free, which g++ cannot see through once it inlines
// them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)),
                        std::memory_order_relaxed);
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using namespace std::chrono_literals;

// As long as the inputs the world queues: a command word and a UID.
constexpr std::string_view input = "$CLEANUP #UID-1A2B3C";

std::string nameOf(const attr::Thing& thing) {
  return attr::FindName(thing).NameText("Unknown");
}

event::EventQueue::Hooks countingHooks(std::atomic<std::int64_t>& runs) {
  return {[&runs](const attr::ThingPtr&, std::string_view) {
            runs.fetch_add(1, std::memory_order_relaxed);
            return std::string();
          },
          nameOf, [](const attr::Thing& thing) { return thing.String(); }};
}

// A million events queued on one thread and then cancelled: the rate of Queue, the memory
// each pending event holds (its heap slot, its entry, its Cancel and its input), and what is
// left once the cancelled entries have been swept.
void BM_MillionQueuedThenCancelled(benchmark::State& state) {
  constexpr std::int64_t n = 1'000'000;
  for (auto _ : state) {
    event::FakeClock clock;
    std::atomic<std::int64_t> runs{0};
    event::EventQueue queue(clock, countingHooks(runs));
    const attr::ThingPtr thing = attr::Thing::New({attr::NewName("a small knife")});
    std::vector<event::CancelPtr> cancels;
    cancels.reserve(n);

    const std::int64_t before = liveBytes.load();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < n; ++i) {
      cancels.push_back(queue.Queue(thing, input, std::chrono::seconds(60 + i % 600), 0s).cancel);
    }
    const auto queued = std::chrono::steady_clock::now();
    const std::int64_t pending = liveBytes.load() - before;

    for (const event::CancelPtr& c : cancels) c->Raise();
    queue.WaitIdle();
    const auto swept = std::chrono::steady_clock::now();
    const std::int64_t left = liveBytes.load() - before;

    const double queueSeconds = std::chrono::duration<double>(queued - start).count();
    const double cancelSeconds = std::chrono::duration<double>(swept - queued).count();
    state.SetIterationTime(queueSeconds);
    state.counters["queue_per_s"] = static_cast<double>(n) / queueSeconds;
    state.counters["cancel_and_sweep_per_s"] = static_cast<double>(n) / cancelSeconds;
    state.counters["bytes_per_pending"] = static_cast<double>(pending) / n;
    // What stays after the sweep, per event once queued: the Cancels the holders still keep.
    state.counters["bytes_left_per_cancelled"] = static_cast<double>(left) / n;
    state.counters["heap_left"] = static_cast<double>(queue.Pending());
  }
}

// Queue and cancel at once, as holders that suspend and resume do: the sweeps keep the heap
// small however long it runs.
void BM_QueueAndCancel(benchmark::State& state) {
  event::FakeClock clock;
  std::atomic<std::int64_t> runs{0};
  event::EventQueue queue(clock, countingHooks(runs));
  const attr::ThingPtr thing = attr::Thing::New({attr::NewName("a small knife")});
  for (auto _ : state) queue.Queue(thing, input, 60s, 0s).cancel->Raise();
  queue.WaitIdle();
  state.SetItemsProcessed(state.iterations());
  state.counters["heap_left"] = static_cast<double>(queue.Pending());
}

// Events that all fall due at one moment (the clock jumps past them), run by the worker pool
// with a script that only counts.
void BM_FireDueTogether(benchmark::State& state) {
  const auto n = state.range(0);
  event::FakeClock clock;
  std::atomic<std::int64_t> runs{0};
  event::EventQueue queue(clock, countingHooks(runs));
  const attr::ThingPtr thing = attr::Thing::New({attr::NewName("a small knife")});
  for (auto _ : state) {
    state.PauseTiming();
    for (std::int64_t i = 0; i < n; ++i) queue.Queue(thing, input, 1s, 0s);
    state.ResumeTiming();
    clock.Advance(1s);
    queue.WaitIdle();
  }
  if (runs.load() != n * static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("not every event ran");
  }
  state.SetItemsProcessed(n * static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_MillionQueuedThenCancelled)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueAndCancel);
BENCHMARK(BM_FireDueTogether)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
