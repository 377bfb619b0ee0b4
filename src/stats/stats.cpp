#include "stats/stats.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "attr/internal/uid.h"
#include "config/config.h"
#include "log/log.h"
#include "recordjar/encode/encoder.h"
#include "stats/players.h"
#include "threads/mutex.h"

namespace stats {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::string_view, 7> unitPrefixs = {"b", "kb", "Mb", "Gb", "Tb", "Pb", "Eb"};

// Constant-initialized, so that a static initializer in another file may install the
// counter before this file's own initializers have run.
constinit std::atomic<AllocationCounter> allocationCounter{nullptr};

std::int64_t threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    constexpr std::string_view key = "Threads:";
    if (line.compare(0, key.size(), key) != 0) continue;
    try {
      return std::stoll(line.substr(key.size()));
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

// Modular subtraction read as signed: a counter that went down shows a negative change
// instead of an enormous positive one.
std::int64_t difference(std::uint64_t now, std::uint64_t before) {
  return static_cast<std::int64_t>(now - before);
}

// `from` + `step` (positive), or the end of time if that would overflow: Stats.Rate may be any
// duration at all.
Clock::time_point later(Clock::time_point from, Clock::duration step) {
  if (from.time_since_epoch() > Clock::duration::max() - step) return Clock::time_point::max();
  return from + step;
}

// The collector thread and how to stop it. Never destroyed: destroying a std::thread that
// still runs at exit (a server that ended without Stop) would end the process.
class Ticker {
 public:
  void Start(FigureSource source);
  void Stop();

 private:
  void run(Clock::duration rate, stats& collector);

  threads::Mutex control_;  // Held by Start and Stop for their whole run.
  std::thread thread_ GUARDED_BY(control_);

  threads::Mutex mu_;
  std::condition_variable wake_;
  bool stopping_ GUARDED_BY(mu_) = false;
};

Ticker& ticker() {
  static Ticker& t = *new Ticker;
  return t;
}

void Ticker::Start(FigureSource source) {
  const std::chrono::nanoseconds rate = config::Stats.Rate;
  if (rate == 0ns) {
    logging::Printf("Stats collection disabled");
    return;
  }
  const threads::MutexLock control(control_);
  if (thread_.joinable()) return;
  stats collector(std::move(source));
  collector.collect();
  {
    const threads::MutexLock lock(mu_);
    stopping_ = false;
  }
  thread_ = std::thread(
      [this, rate, collector = std::move(collector)]() mutable { run(rate, collector); });
  logging::Printf("Stats collection started, frequency: {}", recordjar::encode::DurationText(rate));
}

void Ticker::Stop() {
  const threads::MutexLock control(control_);
  if (!thread_.joinable()) return;
  {
    const threads::MutexLock lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Ticker::run(Clock::duration rate, stats& collector) {
  threads::UniqueLock lock(mu_);
  Clock::time_point tick = Clock::now();
  for (;;) {
    const Clock::time_point next = rate < 0ns ? Clock::time_point::max() : later(tick, rate);
    // No tick will ever come: wait for Stop alone rather than hand the clock a moment it
    // may not represent.
    if (next == Clock::time_point::max()) {
      while (!stopping_) wake_.wait(lock.native());
      return;
    }
    while (!stopping_ && Clock::now() < next) wake_.wait_until(lock.native(), next);
    if (stopping_) return;
    lock.unlock();
    collector.collect();
    lock.lock();
    // Keep to the schedule, but after a collection that overran whole ticks, drop them
    // rather than log a burst of lines to catch up.
    const Clock::time_point now = Clock::now();
    tick = later(next, rate) <= now ? now : next;
  }
}

}  // namespace

Figures ProcessFigures() {
  Figures f;
  const struct mallinfo2 heap = ::mallinfo2();
  f.inuse = heap.uordblks + heap.hblkhd;
  if (const AllocationCounter counter = allocationCounter.load(std::memory_order_acquire)) {
    const AllocationCounts counts = counter();
    f.allocs = counts.allocations;
    // A reader that reads frees before allocations never sees more frees, but a counter
    // installed late or a foreign one might; never report billions of live objects.
    f.heapObjects = counts.allocations >= counts.frees ? counts.allocations - counts.frees : 0;
  }
  f.tasks = threadCount();
  f.players = static_cast<std::int64_t>(Len());
  f.things = attr::internal::ThingCount();
  return f;
}

void SetAllocationCounter(AllocationCounter counter) noexcept {
  allocationCounter.store(counter, std::memory_order_release);
}

UScaled uscale(std::uint64_t value) {
  std::size_t steps = 0;
  while (value >= 1024) {
    value /= 1024;
    ++steps;
  }
  return {value, unitPrefixs[steps]};
}

Scaled scale(std::int64_t value) {
  if (value >= 0) {
    const UScaled scaled = uscale(static_cast<std::uint64_t>(value));
    return {static_cast<std::int64_t>(scaled.value), scaled.unit};
  }
  // The magnitude is taken unsigned, so that the most negative value has one too.
  const UScaled magnitude = uscale(0 - static_cast<std::uint64_t>(value));
  return {-static_cast<std::int64_t>(magnitude.value), magnitude.unit};
}

stats::stats(FigureSource source) : source_(std::move(source)) {}

void stats::collect() {
  if (config::Stats.GC) ::malloc_trim(0);
  m = source_();
  const std::uint64_t u = m.inuse;
  const std::int64_t g = m.tasks;
  const std::int64_t p = m.players;
  const std::uint64_t t = m.things;
  const std::uint64_t a = m.allocs;

  const std::int64_t du = difference(u, Inuse);
  const std::int64_t dobj = difference(m.heapObjects, HeapObjects);
  const std::int64_t dg = g - Tasks;
  const std::int64_t dt = difference(t, ThingCount);
  const std::int64_t da = difference(a, Allocs);
  MaxPlayers = std::max(MaxPlayers, p);

  const UScaled inUse = uscale(u);
  const Scaled change = scale(du);
  logging::Printf(
      "U[{:4}{:<2} {:+5}{:<2}] A[{:+9}] O[{:14} {:+9}] T[{:14} {:+9}] G[{:6} {:+6}] P {}/{}",
      inUse.value, inUse.unit, change.value, change.unit, da, m.heapObjects, dobj, t, dt, g, dg, p,
      MaxPlayers);

  Inuse = u;
  HeapObjects = m.heapObjects;
  Tasks = g;
  ThingCount = t;
  Allocs = a;
}

void Start(FigureSource source) {
  ticker().Start(std::move(source));
}
void Stop() {
  ticker().Stop();
}

}  // namespace stats
