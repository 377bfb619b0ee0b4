#pragma once
// The event queue: runs a scripted command as a Thing after a delay of whole seconds.
//
// It knows nothing of the world: a Thing is only a name here, which the queue holds and
// hands to its hooks, and the hooks do what needs the world (running the command, naming the
// Thing in log lines). It uses only the settings, the log and the text helpers.
//
// One timer thread sleeps on a min-heap of due times and hands what falls due to a few worker
// threads, which run the command through the Script hook. Nothing waits per event, so pending
// events cost only their heap entry. Cancelled entries stay in the heap until they fall due or
// until they make up more than half of it, when the timer thread sweeps them out.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "event/clock.h"

namespace attr {
class Thing;
using ThingPtr = std::shared_ptr<Thing>;
}  // namespace attr

namespace event {

namespace internal {
class Core;
}  // namespace internal

// The handle of one queued event, a signal that can only be raised. Thread-safe: the flag is
// atomic, so any thread may raise it at any time, as often as it likes; only the first raise
// counts. Raising it before the event is handed to a worker means the script never runs;
// afterwards it has no effect (the handlers check the state of the world themselves). Raising
// it after its queue has been destroyed is harmless too.
class Cancel {
  struct Key {};

 public:
  Cancel(Key, std::weak_ptr<internal::Core> core) : core_(std::move(core)) {}
  Cancel(const Cancel&) = delete;
  Cancel& operator=(const Cancel&) = delete;

  void Raise() noexcept;

 private:
  friend class internal::Core;
  enum State : std::uint8_t { pending, raised, taken };

  std::atomic<std::uint8_t> state_{pending};
  // Told of the first raise, so it can sweep the heap once raised entries pile up. Weak: a
  // pending entry owns its Cancel, and the queue owns its entries.
  const std::weak_ptr<internal::Core> core_;
};

// The holder's handle; empty means nothing is queued.
using CancelPtr = std::shared_ptr<Cancel>;

// What Queue answers: the handle and the moment the event falls due, from which the holder
// computes the time left.
struct Queued {
  CancelPtr cancel;
  TimePoint due;
};

// Runs `input` as a command with `thing` as the actor and answers the command word that ran
// (the queue ignores it). May throw: see EventQueue for what becomes of a failure.
using ScriptHook = std::function<std::string(const attr::ThingPtr& thing, std::string_view input)>;
// The name of `thing` for log lines, "Unknown" where it has none.
using FindNameHook = std::function<std::string(const attr::Thing& thing)>;
// How log lines show `thing` itself: its text form, attr::Thing::String.
using ThingTextHook = std::function<std::string(const attr::Thing& thing)>;

// The process-wide hooks, installed at start-up before the first Queue call and constant
// afterwards: Script by the command engine with its scripting entry, FindName with
// attr::FindName(thing).NameText("Unknown"), ThingText with thing.String(). Without FindName
// every Thing is "Unknown", without ThingText it shows as its address; without Script every
// event fails (and is logged as a failure).
inline ScriptHook Script;
inline FindNameHook FindName;
inline ThingTextHook ThingText;

// A queue with its own clock, hooks and threads. Thread-safe: every member may be called from
// any thread, including from inside a running script, except that Stop and the destructor must
// not be called from a script of the same queue.
//
// The setting Debug.Events is read once per event when it is queued and decides its three log
// lines. Debug.Panic is read when the script runs: off, an exception escaping the script is
// caught and logged and only that event is lost; on, it is not caught and ends the process.
class EventQueue {
 public:
  struct Hooks {
    ScriptHook script;
    FindNameHook findName;              // may be empty: every Thing is then "Unknown"
    ThingTextHook thingText = nullptr;  // may be empty: every Thing then shows as its address
  };

  // Starts the timer thread and `workers` worker threads (0: one a core, from 2 to 8).
  // `clock` must outlive the queue.
  EventQueue(Clock& clock, Hooks hooks, unsigned workers = 0);
  // Stops and joins the threads; pending events are dropped without running or logging.
  ~EventQueue();
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Schedules `input` to run with `thing` (not null; owned by the event until it has run or
  // been dropped) as the actor. The delay is `delay` in whole seconds (fractions dropped) plus,
  // for a `jitter` of at least a second, a random whole number of seconds below the jitter's
  // whole seconds, and never less than one second. Returns at once.
  Queued Queue(const attr::ThingPtr& thing, std::string_view input, std::chrono::nanoseconds delay,
               std::chrono::nanoseconds jitter);

  // Blocks until nothing is due at the clock's current time: every event due by now has run
  // or been dropped, and no sweep of cancelled entries is outstanding. For tests with a
  // FakeClock, after Advance. Returns at once once the queue is stopped.
  void WaitIdle();

  // Entries in the heap, cancelled ones not yet swept included.
  std::size_t Pending() const;

  // Joins the threads; later events are accepted and never run. Idempotent.
  void Stop();

 private:
  std::shared_ptr<internal::Core> core_;
  std::vector<std::thread> threads_;  // Touched only by the constructor and Stop.
};

// Queue on the process-wide queue over the steady clock with the hooks Script and FindName.
// It starts on first use and its threads live as long as the process.
Queued Queue(const attr::ThingPtr& thing, std::string_view input, std::chrono::nanoseconds delay,
             std::chrono::nanoseconds jitter);

}  // namespace event
