#pragma once
// What the tests of the player commands share: the exact bytes a player is sent, running a
// line to its end with its state kept to look at, Things with the attributes the commands act
// on, and the world's timed events on a queue of the test's own over a clock that only moves
// when the test says.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/schedule.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/state.h"
#include "event/clock.h"
#include "event/queue.h"
#include "harness/world.h"

namespace cmd::command_fixture {

inline std::string red(std::string_view text) {
  return "\033[31m" + std::string(text);
}
inline std::string green(std::string_view text) {
  return "\033[32m" + std::string(text);
}
inline std::string yellow(std::string_view text) {
  return "\033[33m" + std::string(text);
}

// Messages one to a line, as a buffer joins them.
inline std::string lines(std::initializer_list<std::string_view> messages) {
  std::string out;
  for (const std::string_view m : messages) {
    if (!out.empty()) out += '\n';
    out += m;
  }
  return out;
}

// What the actor reads for `text` (messages joined by lines), and what a participant or an
// observer reads: delivery puts a reset before text that starts without a colour, a line feed
// after it, and the player's prompt.
inline std::string toActor(std::string_view text) {
  const std::string reset = text.starts_with('\033') ? "" : "\033[0m";
  return reset + std::string(text) + "\n" + std::string(harness::prompt);
}
inline std::string toOther(std::string_view text) {
  const std::string reset = text.starts_with('\033') ? "" : "\033[0m";
  return reset + "\n" + std::string(text) + "\n" + std::string(harness::prompt);
}

// A command run to its end as Parse (or, scripted, Script) runs it, with what it left behind.
struct Ran {
  bool ok = false;
  int rounds = 0;
  std::vector<has::Inventory*> locks;
};
inline Ran RunLine(const attr::ThingPtr& actor, std::string_view line, bool scripted = false) {
  state s(actor);
  s.tokenizeInput(line);
  s.scripting = scripted;
  Ran ran;
  do {
    ++ran.rounds;
  } while (!s.sync());
  ran.ok = s.ok;
  for (const has::InventoryPtr& l : s.locks) ran.locks.push_back(l.get());
  return ran;
}

// Changes a Thing in play from the test's own thread, holding the lock of where it is.
inline void Give(const attr::ThingPtr& thing, std::vector<attr::AttributePtr> attributes) {
  has::Inventory* where = attr::FindLocate(*thing).Where();
  const attr::HeldLocks lock(where == nullptr ? attr::Inventory::Absent() : where->Outermost());
  thing->Add(std::move(attributes));
}

// Health that never regenerates by itself: nothing in a test waits for a tick.
inline attr::AttributePtr FrozenHealth(std::int64_t current, std::int64_t maximum = 30) {
  return attr::NewHealth(current, maximum, 0, std::chrono::seconds(0), [] {
    return std::chrono::system_clock::time_point(std::chrono::hours(1));
  });
}

// Where `t` is, and whether it is out of play there.
inline has::Inventory* WhereIs(const attr::ThingPtr& t) {
  return attr::FindLocate(*t).Where();
}
inline bool OutOfPlay(const attr::ThingPtr& t) {
  has::Inventory* where = WhereIs(t);
  if (where == nullptr) return false;
  const attr::HeldLocks lock(where->Outermost());
  for (const attr::ThingPtr& d : where->Disabled()) {
    if (d == t) return true;
  }
  return false;
}

// The timed attributes queue their events on a queue of this fixture, over a fake clock, and
// its one worker runs them through the engine: Pass moves the clock on and waits until every
// event that fell due meanwhile has run.
class TimedEvents {
 public:
  // With `workers` running events side by side; one runs them in the order they fall due.
  explicit TimedEvents(unsigned workers = 1) : queue_(clock_, hooks(), workers) {
    previousQueue_ = attr::QueueEvent;
    previousClock_ = attr::EventClock;
    attr::QueueEvent = event::QueueHook(queue_);
    attr::EventClock = [this] { return clock_.Now(); };
  }
  ~TimedEvents() {
    queue_.Stop();
    attr::QueueEvent = previousQueue_;
    attr::EventClock = previousClock_;
  }
  TimedEvents(const TimedEvents&) = delete;
  TimedEvents& operator=(const TimedEvents&) = delete;

  void Pass(std::chrono::nanoseconds d) {
    clock_.Advance(d);
    queue_.WaitIdle();
  }
  // Stops the queue: nothing queued runs any more. For a test's end, before its world goes.
  void Stop() { queue_.Stop(); }

 private:
  static event::EventQueue::Hooks hooks() {
    return {[](const attr::ThingPtr& thing, std::string_view input) {
              return cmd::Script(thing, input);
            },
            [](const attr::Thing& thing) { return attr::FindName(thing).NameText("Unknown"); }};
  }

  event::FakeClock clock_;
  event::EventQueue queue_;
  attr::QueueEventHook previousQueue_;
  attr::EventClockHook previousClock_;
};

// How many commands the threads of a load have run, so that a clock thread can move the time
// on once another share of them is done: the events then fall among the commands however fast
// the threads run.
class Progress {
 public:
  explicit Progress(long share) : share_(share) {}
  void Done() {
    std::lock_guard lock(mu_);
    if (++done_ % share_ == 0) cv_.notify_all();
  }
  void WaitFor(long n) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return done_ >= n; });
  }

 private:
  const long share_;
  std::mutex mu_;
  std::condition_variable cv_;
  long done_ = 0;  // Guarded by mu_.
};

}  // namespace cmd::command_fixture
