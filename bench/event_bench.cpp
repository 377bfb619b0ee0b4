// The event queue: the cost of a pending event in memory and in time, and how fast events
// that fall due together are run.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "attr/name.h"
#include "attr/schedule.h"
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

// What a timed attribute keeps of its pending event, made as the server's hook makes it.
attr::QueuedEvent holderRecord(event::Queued queued) {
  return attr::QueuedEvent{std::move(queued.cancel).Handle(), queued.due};
}

// A million events queued on one thread and then cancelled: the rate of Queue, the memory
// each pending event holds in the queue (its heap slot, its entry, its cancel handle and its
// input) and in its holder (the record a timed attribute keeps, and what that record
// allocates), and what is left once the cancelled entries have been swept.
void BM_MillionQueuedThenCancelled(benchmark::State& state) {
  constexpr std::int64_t n = 1'000'000;
  for (auto _ : state) {
    event::FakeClock clock;
    std::atomic<std::int64_t> runs{0};
    event::EventQueue queue(clock, countingHooks(runs));
    const attr::ThingPtr thing = attr::Thing::New({attr::NewName("a small knife")});
    std::vector<event::Queued> queued;
    queued.reserve(n);
    std::vector<attr::QueuedEvent> holders;
    holders.reserve(n);

    const std::int64_t before = liveBytes.load();
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < n; ++i) {
      queued.push_back(queue.Queue(thing, input, std::chrono::seconds(60 + i % 600), 0s));
    }
    const auto end = std::chrono::steady_clock::now();
    // Counted once the timer thread has taken every new event into its heap (nothing is due,
    // so this returns at once after that), not while it is still growing the heap.
    queue.WaitIdle();
    const std::int64_t inQueue = liveBytes.load() - before;
    for (event::Queued& q : queued) holders.push_back(holderRecord(std::move(q)));
    queued.clear();
    const std::int64_t inHolders = liveBytes.load() - before - inQueue;

    const auto raising = std::chrono::steady_clock::now();
    for (const attr::QueuedEvent& h : holders) h.handle.Raise();
    queue.WaitIdle();
    const auto swept = std::chrono::steady_clock::now();
    const std::int64_t left = liveBytes.load() - before;

    const double queueSeconds = std::chrono::duration<double>(end - start).count();
    const double cancelSeconds = std::chrono::duration<double>(swept - raising).count();
    state.SetIterationTime(queueSeconds);
    state.counters["queue_per_s"] = static_cast<double>(n) / queueSeconds;
    state.counters["cancel_and_sweep_per_s"] = static_cast<double>(n) / cancelSeconds;
    // In the queue: what Queue allocated for the event.
    state.counters["bytes_per_pending"] = static_cast<double>(inQueue) / n;
    // In the holder: its record and what making the record allocated.
    const double holderBytes =
        static_cast<double>(sizeof(attr::QueuedEvent)) + static_cast<double>(inHolders) / n;
    state.counters["holder_bytes"] = holderBytes;
    state.counters["total_bytes_per_pending"] = static_cast<double>(inQueue) / n + holderBytes;
    // What stays after the sweep, per event once queued: what the holders still keep.
    state.counters["bytes_left_per_cancelled"] = static_cast<double>(left) / n;
    state.counters["heap_left"] = static_cast<double>(queue.Pending());
  }
}

// Threads queueing side by side into one queue, each with a Thing of its own: the total rate
// of Queue. A million events an iteration, shared out among the threads; none falls due.
void BM_QueueFromThreads(benchmark::State& state) {
  const auto threads = static_cast<int>(state.range(0));
  constexpr std::int64_t n = 1'000'000;
  for (auto _ : state) {
    std::atomic<std::int64_t> runs{0};
    event::EventQueue queue(event::RealClock::Instance(), countingHooks(runs));
    std::vector<attr::ThingPtr> things;
    for (int t = 0; t < threads; ++t)
      things.push_back(attr::Thing::New({attr::NewName("a small knife")}));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        const std::int64_t mine = n / threads + (t < n % threads ? 1 : 0);
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire)) {
        }
        for (std::int64_t i = 0; i < mine; ++i) {
          queue.Queue(things[static_cast<std::size_t>(t)], input,
                      std::chrono::seconds(3600 + i % 600), 0s);
        }
      });
    }
    while (ready.load() != threads) {
    }
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& th : pool) th.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["queue_per_s"] = static_cast<double>(n) / seconds;
    if (queue.Pending() != static_cast<std::size_t>(n)) state.SkipWithError("events went missing");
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
BENCHMARK(BM_QueueFromThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueueAndCancel);
BENCHMARK(BM_FireDueTogether)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
