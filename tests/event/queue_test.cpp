/*
 * Tests a queue that runs scripted inputs after a delay, mostly on a fake clock, so that time
 * moves only when a test moves it. Queue hands back a due time and a cancel handle; the test
 * advances the clock, waits for idle, then compares what the script recorded and what was logged
 * with exact expectations. The recording list is shared with the code that runs the script, so it
 * is read and written under a mutex. The debug switches are process-wide and are reset around each
 * fixture test. The last test uses the process-wide Script hook and the steady clock instead.
 */
#include "event/queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "attr/name.h"
#include "attr/thing.h"
#include "config/config.h"
#include "config/testing.h"
#include "config/random.h"
#include "event/clock.h"
#include "support/log_capture.h"
#include "text/quote.h"

namespace event {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;

// Name hook for the queues that should log real names. The fallback covers a Thing with no name
// attribute as well as one whose name is empty.
std::string attrName(const attr::Thing& thing) {
  return attr::FindName(thing).NameText("Unknown");
}
std::string attrText(const attr::Thing& thing) {
  return thing.String();
}

// A queue on a fake clock whose script records what it ran. Inputs starting with THROW
// fail, and CHAIN queues SECOND two seconds later from inside the script.
class QueueTest : public ::testing::Test {
 protected:
  // Tests switch on config::Debug.Events, which the whole process shares, so the defaults are put
  // back before and after each one.
  QueueTest() { config::ResetDefaults(); }
  ~QueueTest() override {
    // Stopped first, while the configuration of the test still holds and the members the script
    // uses are alive.
    queue_.Stop();
    config::ResetDefaults();
  }

  // Moves the clock and waits until everything that fell due has run.
  void advance(std::chrono::nanoseconds d) {
    clock_.Advance(d);
    queue_.WaitIdle();
  }
  // Answers a copy made under the lock, so a matcher never walks the vector while the script
  // appends to it.
  std::vector<std::string> ran() const {
    std::lock_guard lock(mu_);
    return ran_;
  }
  // Whole seconds from now to `due`.
  std::int64_t secondsUntil(TimePoint due) const { return (due - clock_.Now()) / 1s; }

  // Both throws come before the recording, so a failing input never shows up in ran(). CHAIN
  // queues its successor before mu_ is taken, so the queue is not called with that lock held.
  std::string script(const attr::ThingPtr& thing, std::string_view input) {
    if (input == "THROW") throw std::runtime_error("boom");
    if (input == "THROWINT") throw 42;
    if (input == "CHAIN") queue_.Queue(thing, "SECOND", 2s, 0s);
    std::lock_guard lock(mu_);
    ran_.emplace_back(input);
    return "";
  }

  FakeClock clock_;
  LogCapture log_;
  mutable std::mutex mu_;
  std::vector<std::string> ran_;  // Guarded by mu_.
  const attr::ThingPtr thing_ = attr::Thing::New({attr::NewName("a small knife")});
  // Declared last so that it is built after, and destroyed before, the clock, mutex, list and
  // Thing that it or its script uses. Its name hook is null, which is why the log lines of this
  // queue say "Unknown".
  EventQueue queue_{clock_,
                    {[this](const attr::ThingPtr& t, std::string_view in) { return script(t, in); },
                     nullptr, attrText}};
};

// The delay is cut to whole seconds and then raised to at least one: 1900ms gives 1, 59999ms gives
// 59, and 0s or -5s gives 1. Jitter adds whole seconds below its own length, so 999ms, 1s and
// negative values all add nothing.
TEST_F(QueueTest, FiresAfterTheDelayInWholeSecondsAndNeverBeforeOne) {
  const struct Case {
    const char* input;
    std::chrono::nanoseconds delay;
    std::chrono::nanoseconds jitter;
    std::int64_t wantSeconds;
  } cases[] = {
      {"zero", 0s, 0s, 1},
      {"fraction", 1900ms, 0s, 1},
      {"just under a minute", 59999ms, 0s, 59},
      {"under a second", 999ms, 0s, 1},
      {"negative", -5s, 0s, 1},
      {"negative fraction", -1ns, 0s, 1},
      {"jitter under a second", 10s, 999ms, 10},
      {"negative jitter", 10s, -30s, 10},
      {"one second of jitter", 3s, 1s, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Queued q = queue_.Queue(thing_, c.input, c.delay, c.jitter);
    ASSERT_NE(q.cancel, nullptr);
    // The fake clock stands still between the two calls, so the difference is exact.
    EXPECT_EQ(q.due - clock_.Now(), std::chrono::seconds(c.wantSeconds));
    // Stops one millisecond short of the due time, where nothing may have run, and then takes the
    // last step to land exactly on it.
    advance(std::chrono::seconds(c.wantSeconds) - 1ms);
    EXPECT_THAT(ran(), IsEmpty());
    advance(1ms);
    EXPECT_THAT(ran(), ElementsAre(c.input));
    // The cases share one queue and one list, so the list is emptied for the next.
    std::lock_guard lock(mu_);
    ran_.clear();
  }
}

TEST_F(QueueTest, JitterAddsWholeSecondsBelowItsOwn) {
  // The seed makes the draws repeatable. A jitter of 30500ms counts as 30 whole seconds, so the
  // additions run from 0 to 29; 600 draws are about 20 for each value, enough for all 30 to turn
  // up.
  config::SeedRandom(7);
  std::set<std::int64_t> added;
  for (int i = 0; i < 600; ++i) {
    const Queued q = queue_.Queue(thing_, "jitter", 10s, 30500ms);
    EXPECT_EQ((q.due - clock_.Now()) % 1s, 0ns);
    added.insert(secondsUntil(q.due) - 10);
  }
  // The set is ordered, so its ends are the smallest and largest additions, and a size of 30 shows
  // there are no gaps between them.
  EXPECT_EQ(*added.begin(), 0);
  EXPECT_EQ(*added.rbegin(), 29);
  EXPECT_EQ(added.size(), 30u);
}

// The longest delay is about 292 years in 64-bit nanoseconds. Adding the jitter or the current
// time to it would overflow, and a wrapped sum could fall due at once. The bound of 200 years is
// about 6.3e18 nanoseconds and still fits, so the comparison itself does not overflow.
TEST_F(QueueTest, TheLongestDelayStaysInTheFuture) {
  constexpr auto longest = std::chrono::nanoseconds::max();
  const Queued q = queue_.Queue(thing_, "never", longest, longest);
  EXPECT_GT(q.due - clock_.Now(), std::chrono::hours(24 * 365 * 200));
  advance(10s);
  EXPECT_THAT(ran(), IsEmpty());
}

TEST_F(QueueTest, LogsQueueingAndDeliveryWithTheLateness) {
  config::Debug.Events = true;
  EventQueue named(
      clock_, {[](const attr::ThingPtr&, std::string_view) { return ""; }, attrName, attrText});
  named.Queue(thing_, "$ACTION say hi", 90s, 0s);
  const std::string who = thing_->String() + ": \"a small knife\" Input: \"$ACTION say hi\"";
  EXPECT_THAT(log_.Messages(), ElementsAre("Event queued in 1m30s for " + who));
  // The clock is moved directly because advance() waits for queue_, not for this local queue. The
  // event was due at 90s and the clock jumps to 92s, hence the logged delay of 2s.
  clock_.Advance(92s);
  named.WaitIdle();
  EXPECT_THAT(log_.Messages(), ElementsAre("Event queued in 1m30s for " + who,
                                           "Event delivered (delayed 2s) for " + who));
}

// Four ways to a name: a hook that finds one, a Thing without a name, a Thing with an empty name,
// and no hook at all.
TEST_F(QueueTest, LogsTheNameFromTheHookOrUnknown) {
  config::Debug.Events = true;
  const auto nameless = attr::Thing::New();
  const auto blank = attr::Thing::New({attr::NewName("")});
  const struct Case {
    attr::ThingPtr thing;
    FindNameHook hook;
    std::string want;
  } cases[] = {
      {thing_, attrName, "a small knife"},
      {nameless, attrName, "Unknown"},
      {blank, attrName, "Unknown"},
      {thing_, nullptr, "Unknown"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    EventQueue q(clock_,
                 {[](const attr::ThingPtr&, std::string_view) { return ""; }, c.hook, attrText});
    // The clock does not move in this test, so the queueing line is the whole log of each case.
    q.Queue(c.thing, "LOOK", 1s, 0s);
    EXPECT_THAT(log_.Messages(), ElementsAre("Event queued in 1s for " + c.thing->String() + ": " +
                                             text::Quote(c.want) + " Input: \"LOOK\""));
  }
}

TEST_F(QueueTest, ACancelledEventNeverRunsAndIsLoggedOnce) {
  config::Debug.Events = true;
  const Queued kept = queue_.Queue(thing_, "kept", 3s, 0s);
  const Queued dropped = queue_.Queue(thing_, "dropped", 3s, 0s);
  // Raised twice on purpose: the second call must not log the cancellation again.
  dropped.cancel->Raise();
  dropped.cancel->Raise();
  advance(3s);
  EXPECT_THAT(ran(), ElementsAre("kept"));
  const std::string line =
      "Event cancelled for " + thing_->String() + ": \"Unknown\" Input: \"dropped\"";
  const std::vector<std::string> messages = log_.Messages();
  // Counts this one line because the log also holds the queueing lines and the delivery of the
  // other event.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 1)
      << ::testing::PrintToString(messages);

  // Raising after delivery changes nothing and logs nothing.
  log_.Clear();
  kept.cancel->Raise();
  kept.cancel->Raise();
  advance(10s);
  EXPECT_THAT(ran(), ElementsAre("kept"));
  EXPECT_THAT(log_.Messages(), IsEmpty());

  // And after the queue itself is gone.
  CancelPtr orphan;
  {
    EventQueue gone(clock_, {[](const attr::ThingPtr&, std::string_view) { return ""; }, nullptr});
    orphan = gone.Queue(thing_, "orphan", 1s, 0s).cancel;
  }
  // There is nothing to compare here; the handle must simply stay usable once its queue has been
  // destroyed.
  orphan->Raise();
  orphan->Raise();
}

// The list matched below is the whole log, so it also shows that queueing, delivery and cancelling
// leave no lines while Debug.Events is off. A thrown int carries no message, so its text is
// "unknown exception".
TEST_F(QueueTest, AFailureIsCaughtAndLoggedEvenWithEventsOff) {
  queue_.Queue(thing_, "THROW", 1s, 0s);
  advance(1s);
  queue_.Queue(thing_, "THROWINT", 1s, 0s);
  queue_.Queue(thing_, "quiet", 1s, 0s);
  queue_.Queue(thing_, "cancelled", 1s, 0s).cancel->Raise();
  advance(1s);
  const std::string who = thing_->String() + ": \"Unknown\" Input: ";
  EXPECT_THAT(
      log_.Messages(),
      ElementsAre("EVENT PANICKED " + who + "\"THROW\"", "boom: (no stack trace)",
                  "EVENT PANICKED " + who + "\"THROWINT\"", "unknown exception: (no stack trace)"));
  // The queue goes on after a failure.
  EXPECT_THAT(ran(), ElementsAre("quiet"));
}

TEST(QueueDeathTest, WithDebugPanicAFailureEndsTheProcess) {
  // The threadsafe style runs the binary again for the child instead of continuing in a fork of a
  // process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, so setting Debug.Panic does not reach the other tests.
  // The pattern is matched against what the child writes to standard error.
  EXPECT_DEATH(
      {
        config::Debug.Panic = true;
        FakeClock clock;
        EventQueue q(clock,
                     {[](const attr::ThingPtr&, std::string_view) -> std::string {
                        throw std::runtime_error("scripted failure");
                      },
                      nullptr},
                     1);
        q.Queue(attr::Thing::New(), "X", 1s, 0s);
        clock.Advance(1s);
        q.WaitIdle();
      },
      "scripted failure");
}

TEST_F(QueueTest, ManyEventsFallingDueTogetherAllRun) {
  constexpr int n = 10000;
  for (int i = 0; i < n; ++i) {
    // Spreads the events evenly, 1000 on each of the seconds 1 to 10; the single jump of 10s below
    // makes all of them due together.
    queue_.Queue(thing_, std::to_string(i), std::chrono::seconds(1 + i % 10), 0s);
  }
  advance(10s);
  std::vector<std::string> got = ran();
  ASSERT_EQ(got.size(), static_cast<std::size_t>(n));
  // The total and the number of distinct inputs both equal n, so each ran exactly once. Order is
  // not checked here.
  std::set<std::string> distinct(got.begin(), got.end());
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(queue_.Pending(), 0u);
}

TEST_F(QueueTest, AScriptCanQueueTheNextEvent) {
  // CHAIN runs at second 1 and queues SECOND for 2s later, at second 3, so the step to second 2
  // must bring nothing new.
  queue_.Queue(thing_, "CHAIN", 1s, 0s);
  advance(1s);
  EXPECT_THAT(ran(), ElementsAre("CHAIN"));
  advance(1s);
  EXPECT_THAT(ran(), ElementsAre("CHAIN"));
  advance(1s);
  EXPECT_THAT(ran(), ElementsAre("CHAIN", "SECOND"));
}

TEST_F(QueueTest, CancelledEntriesAreSweptOnceTheyAreTheMajority) {
  config::Debug.Events = true;
  constexpr int queued = 400;
  constexpr int cancelled = 240;
  std::vector<CancelPtr> cancels;
  for (int i = 0; i < queued; ++i) {
    cancels.push_back(queue_.Queue(thing_, std::to_string(i), 60s, 0s).cancel);
  }
  for (int i = 0; i < cancelled; ++i) cancels[i]->Raise();
  // The clock has not moved, so any cancellation logged by now comes from a sweep and not from an
  // event falling due.
  queue_.WaitIdle();
  auto cancelledLines = [&] {
    const auto messages = log_.Messages();
    return std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
      return m.starts_with("Event cancelled for ");
    });
  };
  // Swept before any of them fell due; what is left over is a minority of the heap.
  EXPECT_GT(cancelledLines(), queued / 2);
  // A cancelled entry is either logged or still pending next to the 160 live ones. If a sweep had
  // removed 201, Pending would be 199, and 201 + 199 - 160 gives the 240 raised. The cast keeps
  // the sum signed.
  EXPECT_EQ(cancelledLines() + static_cast<std::int64_t>(queue_.Pending()) - (queued - cancelled),
            cancelled);
  EXPECT_THAT(ran(), IsEmpty());

  // The cancelled entries left by the sweep are dropped when they fall due, which brings the log
  // lines up to the full 240.
  advance(60s);
  EXPECT_EQ(cancelledLines(), cancelled);
  EXPECT_EQ(ran().size(), static_cast<std::size_t>(queued - cancelled));
  EXPECT_EQ(queue_.Pending(), 0u);
}

TEST_F(QueueTest, QueueingAndCancellingFromManyThreads) {
  config::Debug.Events = true;
  constexpr int threads = 8;
  constexpr int perThread = 300;
  std::atomic<bool> done{false};
  // The clock moves while the others queue and cancel, so some raises come after hand-over.
  std::thread ticker([&] {
    while (!done.load()) {
      clock_.Advance(1s);
      std::this_thread::yield();
    }
  });
  // Sized before the workers start, and each worker appends only to its own element, so no lock is
  // needed.
  std::vector<std::vector<std::string>> raised(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::vector<Queued> mine;
      for (int i = 0; i < perThread; ++i) {
        const std::string input = std::to_string(t) + "/" + std::to_string(i);
        mine.push_back(queue_.Queue(thing_, input, std::chrono::seconds(1 + i % 3), 2s));
        // Every fourth input is never raised and so must run. Of the others, those with i % 8 == 1
        // are raised twice.
        if (i % 4 == 0) continue;
        mine.back().cancel->Raise();
        raised[t].push_back(input);
        if (i % 8 == 1) mine.back().cancel->Raise();
      }
    });
  }
  for (std::thread& w : workers) w.join();
  // The ticker stops only after the workers have finished. The longest wait is 3s plus 1s of
  // jitter, so a further 10s makes everything left fall due.
  done = true;
  ticker.join();
  advance(10s);

  std::map<std::string, int> outcomes;  // 1 ran, 2 logged as cancelled
  for (const std::string& input : ran()) outcomes[input] += 1;
  const std::string prefix = "Event cancelled for " + thing_->String() + ": \"Unknown\" Input: ";
  for (const std::string& m : log_.Messages()) {
    if (!m.starts_with(prefix)) continue;
    const std::string quoted = m.substr(prefix.size());
    // Strips the quotes, turning "3/17" in quotes into the plain input 3/17, the key used for the
    // runs above.
    outcomes[quoted.substr(1, quoted.size() - 2)] += 2;
  }
  std::set<std::string> wasRaised;
  for (const auto& list : raised) wasRaised.insert(list.begin(), list.end());
  ASSERT_EQ(outcomes.size(), static_cast<std::size_t>(threads * perThread));
  for (const auto& [input, outcome] : outcomes) {
    if (wasRaised.contains(input)) {
      // A raise may come too late to stop the run, so either outcome is right, but a sum of 3
      // would mean that the input both ran and was logged as cancelled.
      EXPECT_TRUE(outcome == 1 || outcome == 2) << input << " " << outcome;
      continue;
    }
    EXPECT_EQ(outcome, 1) << input;
  }
  EXPECT_EQ(queue_.Pending(), 0u);
}

// What the process-wide Script hook has been given. The hook is installed once and never
// replaced, since a worker may still be inside it after it has reported.
struct Seen {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> inputs;  // Guarded by mu.
};

// The static initialiser runs once, so callers share one record. That record is never deleted,
// because the hook keeps a pointer to it for the life of the process.
Seen& installScript() {
  static Seen* seen = [] {
    auto* s = new Seen;
    Script = [s](const attr::ThingPtr&, std::string_view input) {
      std::lock_guard lock(s->mu);
      s->inputs.emplace_back(input);
      s->cv.notify_all();
      return std::string("RAN");
    };
    return s;
  }();
  return *seen;
}

// The record of an event is shared with its holder, which may keep it long after: the Thing
// must still go once the event has run or been dropped (a holder is often an attribute of
// that very Thing), and the name and the input, however long, come back whole.
TEST_F(QueueTest, TheHolderKeepsTheHandleButNotTheThing) {
  config::Debug.Events = true;
  // 70,000 characters are more than a 16-bit length can express.
  const std::string longName(70'000, 'n');
  const std::string longInput(70'000, 'i');
  std::vector<std::string> inputs;
  EventQueue q(clock_, {[&inputs](const attr::ThingPtr&, std::string_view in) {
                          inputs.emplace_back(in);
                          return "";
                        },
                        [&longName](const attr::Thing&) { return longName; }, attrText});
  attr::ThingPtr ran = attr::Thing::New();
  attr::ThingPtr dropped = attr::Thing::New();
  // Taken now because the Thing is expected to be gone by the time the log is checked.
  const std::string ranText = ran->String();
  const std::weak_ptr<attr::Thing> ranWeak = ran;
  const std::weak_ptr<attr::Thing> droppedWeak = dropped;
  const Queued kept = q.Queue(ran, longInput, 1s, 0s);
  const Queued raised = q.Queue(dropped, "", 1s, 0s);
  // With the test's own pointers released, only what the queue side holds can keep the Things
  // alive.
  ran.reset();
  dropped.reset();
  raised.cancel->Raise();
  clock_.Advance(1s);
  q.WaitIdle();
  EXPECT_THAT(inputs, ElementsAre(longInput));
  // Both handles are still in scope here, so an expired pointer shows that a handle does not hold
  // its Thing.
  EXPECT_TRUE(ranWeak.expired());
  EXPECT_TRUE(droppedWeak.expired());
  const auto messages = log_.Messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Event delivered (delayed 0s) for " + ranText + ": " + text::Quote(longName) +
                          " Input: " + text::Quote(longInput)),
            messages.end());
  kept.cancel->Raise();

  // And what is queued after the stop goes with the queue.
  attr::ThingPtr late = attr::Thing::New();
  const std::weak_ptr<attr::Thing> lateWeak = late;
  CancelPtr orphan;
  {
    EventQueue stopped(clock_,
                       {[](const attr::ThingPtr&, std::string_view) { return ""; }, nullptr});
    stopped.Stop();
    // A stopped queue still accepts the event and counts it as pending, and lets go of the Thing
    // when it is destroyed.
    orphan = stopped.Queue(late, "late", 1s, 0s).cancel;
    late.reset();
    EXPECT_EQ(stopped.Pending(), 1u);
  }
  EXPECT_TRUE(lateWeak.expired());
  orphan->Raise();
}

// Each thread queues into a stage of its own; events due together still run in the order
// they were queued, from whichever thread, and Pending counts them the moment Queue returns.
TEST_F(QueueTest, EventsDueTogetherKeepTheirOrderAcrossThreads) {
  EventQueue q(clock_,
               {[this](const attr::ThingPtr&, std::string_view in) {
                  std::lock_guard lock(mu_);
                  ran_.emplace_back(in);
                  return "";
                },
                nullptr},
               1);
  std::vector<std::string> want;
  // A plain counter is enough: each thread is joined before the next one starts, so one thread at
  // a time touches it.
  std::size_t queued = 0;
  for (int round = 0; round < 6; ++round) {
    std::thread t([&] {
      for (int i = 0; i < 300; ++i) {
        q.Queue(thing_, std::to_string(round) + "/" + std::to_string(i), 5s, 0s);
        ++queued;
        EXPECT_EQ(q.Pending(), queued);
      }
    });
    t.join();
    for (int i = 0; i < 300; ++i) want.push_back(std::to_string(round) + "/" + std::to_string(i));
  }
  // All 1800 events share one due time because the clock stood still while they were queued, so
  // only the order of queueing can decide the order of running.
  clock_.Advance(5s);
  q.WaitIdle();
  EXPECT_EQ(ran(), want);
  EXPECT_EQ(q.Pending(), 0u);
}

TEST(ProcessQueueTest, RunsThroughTheInstalledHookOnTheSteadyClock) {
  config::ResetDefaults();
  Seen& seen = installScript();
  // The record of inputs outlives a single run, so a repeated run in the same process needs an
  // input of its own to wait for.
  static int run = 0;
  const std::string input = "$RESET #UID-" + std::to_string(++run);
  // Read before queueing, so the due time is at least one second later, the zero delay having been
  // raised to 1s.
  const auto before = std::chrono::steady_clock::now();
  const Queued q = Queue(attr::Thing::New(), input, 0s, 0s);
  EXPECT_GE(q.due - before, 1s);
  std::unique_lock lock(seen.mu);
  // The predicate is checked before waiting, so an event that has already run is not missed. The
  // 30s only bound a failure; a normal run ends after about one second.
  EXPECT_TRUE(seen.cv.wait_for(lock, 30s, [&] {
    return std::find(seen.inputs.begin(), seen.inputs.end(), input) != seen.inputs.end();
  }));
  EXPECT_GE(std::chrono::steady_clock::now(), q.due);
}

}  // namespace
}  // namespace event
