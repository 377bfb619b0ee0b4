#pragma once
// The statistics collector: one log line of memory, allocation, object, Thing, thread and
// player figures every Stats.Rate.
//
// What the figures are (ProcessFigures):
// - bytes in use: what the C library allocator has handed out, mallinfo2()'s uordblks (in
//   use in its arenas) plus hblkhd (blocks it mapped for itself). Thread stacks are mapped
//   by the thread library, not the allocator, and are not included.
// - cumulative allocations and live heap objects: the counts kept by the program's
//   replacement of the global operator new and delete, once it has installed them with
//   SetAllocationCounter (the server does so before main). A program that installs none
//   reads 0 for both. Live objects are allocations minus frees. Memory taken with malloc
//   directly is in the bytes but not in these counts.
// - running tasks: the threads of the process, the "Threads:" line of /proc/self/status
//   (0 if it cannot be read).
// - players: Len() of the player list; Things: attr::internal::ThingCount().
// With Stats.GC set, malloc_trim(0) gives freed memory back to the system before the
// figures are read.

#include <cstdint>
#include <functional>
#include <string_view>

namespace stats {

// One reading of the figures a statistics line shows.
struct Figures {
  std::uint64_t inuse = 0;        // bytes in use by the allocator
  std::uint64_t allocs = 0;       // allocations since the process started
  std::uint64_t heapObjects = 0;  // live heap objects
  std::int64_t tasks = 0;         // running threads
  std::int64_t players = 0;       // players in the game
  std::uint64_t things = 0;       // live unique Things
};

// Where a collector reads its figures; called on the collector's thread.
using FigureSource = std::function<Figures()>;
// The figures of this process, as described at the top of this file. Thread-safe.
Figures ProcessFigures();

// What a counting operator new and delete have counted since the process started.
struct AllocationCounts {
  std::uint64_t allocations = 0;
  std::uint64_t frees = 0;
};
// Reads the counts; must be callable from any thread at any time.
using AllocationCounter = AllocationCounts (*)() noexcept;
// Installs the reader ProcessFigures uses; nullptr removes it. Safe to call from a static
// initializer of any file and from any thread.
void SetAllocationCounter(AllocationCounter counter) noexcept;

// A byte count reduced to a unit of "b", "kb", "Mb", "Gb", "Tb", "Pb" or "Eb": divided by
// 1024 (rounding down) for as long as it is 1024 or more. 5,000,000 gives 4 Mb.
struct UScaled {
  std::uint64_t value;
  std::string_view unit;  // a static text
};
UScaled uscale(std::uint64_t value);
// The same for a signed count: a negative one is scaled as its magnitude, then negated.
struct Scaled {
  std::int64_t value;
  std::string_view unit;  // a static text
};
Scaled scale(std::int64_t value);

// The collector's state: the figures of the previous line, against which the next line
// shows its differences. All start at zero, so the first line shows the totals as
// differences.
//
// Thread-compatible: one thread at a time may collect.
class stats {
 public:
  explicit stats(FigureSource source = ProcessFigures);

  // Reads the figures and logs one line:
  //   U[<in use> <difference>] A[<new allocations>] O[<live objects> <difference>]
  //   T[<Things> <difference>] G[<threads> <difference>] P <players>/<most players seen>
  void collect();

 private:
  FigureSource source_;  // Constant after construction.

  Figures m;  // the reading of the last collection
  // What the previous line showed.
  std::uint64_t Inuse = 0;
  std::uint64_t HeapObjects = 0;
  std::int64_t Tasks = 0;
  std::int64_t MaxPlayers = 0;
  std::uint64_t ThingCount = 0;
  std::uint64_t Allocs = 0;
};

// Start-up: with Stats.Rate zero, logs "Stats collection disabled" and does nothing else.
// Otherwise logs the first line on the calling thread, then starts the collector thread,
// which logs a line on every tick of Stats.Rate (with a negative rate it only waits), and
// logs "Stats collection started, frequency: <rate>". Does nothing while a collector
// thread started here is still running. Start and Stop are serialized with each other.
void Start(FigureSource source = ProcessFigures);
// Stops the collector thread and waits for it; returns at once if none is running. The
// server calls it once the listener has stopped, so that nothing logs while the process's
// statics are torn down; tests call it so that each begins without a collector.
void Stop();

}  // namespace stats
