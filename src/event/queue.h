#pragma once
// The event queue: runs a scripted command as a Thing after a delay of whole seconds.
//
// It knows nothing of the world: a Thing is only a name here, which the queue holds and
// hands to its hooks, and the hooks do what needs the world (running the command, naming the
// Thing in log lines). It uses only the settings, the log and the text helpers.
//
// One timer thread sleeps on a min-heap of due times and hands what falls due to a few worker
// threads, which run the command through the Script hook. A new event waits in a stage of the
// queueing thread until the timer thread moves it into the heap, so threads queueing side by
// side share no lock. Nothing waits per event, so pending events cost only their heap slot and
// their one record (see Cancel). Cancelled entries stay in the heap until they fall due or
// until they make up more than half of it, when the timer thread sweeps them out.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "attr/schedule.h"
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
//
// It is also the queue's whole record of the event, in one allocation shared by the queue and
// the holders: the Thing (let go once the event has run or been dropped) and the input, stored
// after it, with the Thing's name when Debug.Events logs the event.
class Cancel {
 public:
  Cancel(const Cancel&) = delete;
  Cancel& operator=(const Cancel&) = delete;

  void Raise() noexcept;

 private:
  friend class internal::Core;
  friend class CancelPtr;
  // raising: a raise has won and is telling the queue; the queue lets go of the record only
  // once that is over, so a raise never reaches a queue that is gone.
  enum State : std::uint8_t { pending, raising, raised, taken };

  Cancel(internal::Core* core, attr::ThingPtr thing, std::uint16_t nameSize, bool logging) noexcept
      : logging_(logging), nameSize_(nameSize), core_(core), thing_(std::move(thing)) {}
  ~Cancel() = default;

  void retain() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(this);
  }
  static void destroy(Cancel* c) noexcept;

  // The queue's share and the first holder's.
  std::atomic<std::uint32_t> refs_{2};
  std::atomic<std::uint8_t> state_{pending};
  const bool logging_;
  // The name's length, or longName when it is kept before the input's length.
  const std::uint16_t nameSize_;
  // The record's queue; a raise reaches it only while the event is pending, and the queue
  // waits out a raise that is telling it before it lets go of the record.
  internal::Core* const core_;
  // Touched only by the queue.
  attr::ThingPtr thing_;
};

// The holder's handle; empty means nothing is queued. Shares the record like a shared_ptr.
class CancelPtr {
 public:
  CancelPtr() noexcept = default;
  CancelPtr(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
  CancelPtr(const CancelPtr& o) noexcept : p_(o.p_) {
    if (p_ != nullptr) p_->retain();
  }
  CancelPtr(CancelPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  CancelPtr& operator=(CancelPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~CancelPtr() {
    if (p_ != nullptr) p_->release();
  }

  Cancel* get() const noexcept { return p_; }
  Cancel* operator->() const noexcept { return p_; }
  Cancel& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept { CancelPtr().swap(*this); }
  void swap(CancelPtr& o) noexcept { std::swap(p_, o.p_); }
  friend bool operator==(const CancelPtr& a, const CancelPtr& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const CancelPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

  // Hands the share over to a holder of attr/schedule.h.
  attr::EventHandle Handle() && noexcept;

 private:
  friend class internal::Core;
  // Adopts one share of `p`.
  explicit CancelPtr(Cancel* p) noexcept : p_(p) {}

  Cancel* p_ = nullptr;
};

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

// The attr::QueueEvent hook that queues on `queue`, which must outlive every use of the hook.
attr::QueueEventHook QueueHook(EventQueue& queue);

}  // namespace event
