/*
 * Checks when an Action queues its event, what becomes of the time left when it is aborted,
 * suspended, copied or saved, and how OnAction picks the line to perform. An Action reaches the
 * queue and the time through the hooks QueueEvent and EventClock, which the fixture points at an
 * EventQueue over a fake clock. An event that comes due ends in the queue's script, which only
 * records its text. Tests therefore schedule, move time with advance() and compare ran() or the
 * last due time, with no real waiting for the delays.
 */
#include "attr/action.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/onaction.h"
#include "attr/thing.h"
#include "config/config.h"
#include "config/testing.h"
#include "config/random.h"
#include "event/clock.h"
#include "event/queue.h"
#include "recordjar/encode/encoder.h"
#include "recordjar/record.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"

namespace attr {
namespace {

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::DumpLines;
using testing_support::LogCapture;

// Actions scheduled on a queue over a fake clock, whose script records what ran. The hooks
// are the process's, so they are installed for each test and cleared once the queue is
// stopped and nothing can read them any more.
class ActionTest : public ::testing::Test {
 protected:
  ActionTest() {
    config::ResetDefaults();
    QueueEvent = [this](const ThingPtr& thing, std::string_view input,
                        std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
      event::Queued queued = queue_.Queue(thing, input, delay, jitter);
      // Taken only after Queue has returned, so the lock is not held inside the queue, whose
      // script takes the same one.
      std::lock_guard lock(mu_);
      // The due time is noted here because the jitter is random: tests read the chosen delay back
      // through lastDueIn().
      dues_.push_back(queued.due);
      return QueuedEvent{std::move(queued.cancel).Handle(), queued.due};
    };
    EventClock = [this] { return clock_.Now(); };
  }
  ~ActionTest() override {
    queue_.Stop();
    QueueEvent = nullptr;
    EventClock = nullptr;
    config::ResetDefaults();
  }

  void advance(std::chrono::nanoseconds d) {
    clock_.Advance(d);
    // Moving the clock only makes events due. Waiting until the queue is idle makes sure that they
    // have run before a test reads ran().
    queue_.WaitIdle();
  }
  std::vector<std::string> ran() const {
    std::lock_guard lock(mu_);
    return ran_;
  }
  // Whole seconds from now to the due time of the last event queued.
  std::int64_t lastDueIn() const {
    std::lock_guard lock(mu_);
    EXPECT_FALSE(dues_.empty());
    // The division drops fractions, so a delay of 89.9 seconds reads as 89. With nothing queued it
    // gives -1, since back() on an empty vector is undefined.
    return dues_.empty() ? -1 : (dues_.back() - clock_.Now()) / 1s;
  }

  event::FakeClock clock_;
  mutable std::mutex mu_;
  std::vector<std::string> ran_;        // Guarded by mu_.
  std::vector<event::TimePoint> dues_;  // Guarded by mu_.
  // Declared last because its script uses mu_ and ran_ and it works from clock_: members are built
  // in this order and destroyed in reverse, so the queue goes before what it uses.
  event::EventQueue queue_{clock_,
                           {[this](const ThingPtr&, std::string_view input) {
                              std::lock_guard lock(mu_);
                              ran_.emplace_back(input);
                              return std::string();
                            },
                            nullptr},
                           1};
};

TEST_F(ActionTest, NothingToPerformQueuesNothing) {
  struct Case {
    const char* name;
    std::vector<AttributePtr> others;
  } cases[] = {
      {"no OnAction", {}},
      {"empty OnAction", {NewOnAction({})}},
  };
  for (const Case& c : cases) {
    // The arguments are the interval, the jitter and a time left that is already kept, as if it
    // came from a file. That gives Resume something it could queue if there were a line to
    // perform.
    auto action = NewAction(1min, 30s, 10s);
    std::vector<AttributePtr> attributes = c.others;
    attributes.push_back(action);
    ThingPtr thing = Thing::New(attributes);
    EXPECT_EQ(FindOnAction(*thing).ActionText(), "") << c.name;
    action->Schedule();
    action->Resume();
    EXPECT_EQ(queue_.Pending(), 0u) << c.name;
    // Nothing was queued, so the kept time left is still there to be saved.
    EXPECT_EQ(thing->Marshal().Value("action"), "AFTER→1M DUE_IN→10S JITTER→30S") << c.name;
  }
  advance(1h);
  EXPECT_THAT(ran(), IsEmpty());
}

TEST_F(ActionTest, PerformsALineAfterTheIntervalPlusJitter) {
  // A fixed seed makes the same delays come up on every run, so the count of different values
  // below cannot fail by chance.
  config::SeedRandom(7);
  auto action = NewAction(1min, 30s);
  ThingPtr thing = Thing::New({NewName("a cat"), NewOnAction({"SAY meow"}), action});
  std::map<std::int64_t, int> seen;
  for (int i = 0; i < 200; ++i) {
    action->Schedule();
    ++seen[lastDueIn()];
  }
  EXPECT_GE(seen.begin()->first, 60);
  // The jitter is added to the full minute and stays below 30 seconds, so in whole seconds the
  // delay runs from 60 to 89.
  EXPECT_LE(seen.rbegin()->first, 89);
  EXPECT_GT(seen.size(), 10u) << "jitter barely varies";

  // Each call replaced the one before: only the last one runs.
  advance(90s);
  // The queued input is the chosen line with "$ACTION " in front of it.
  EXPECT_THAT(ran(), ElementsAre("$ACTION SAY meow"));
}

TEST_F(ActionTest, AbortAndFreeCancelThePendingEvent) {
  // Freeing the thing must cancel just as an explicit Abort does, so both go through the same
  // checks.
  for (const bool free : {false, true}) {
    auto action = NewAction(1min, 0s);
    ThingPtr thing = Thing::New({NewOnAction({"SAY meow"}), action});
    action->Schedule();
    if (free) {
      thing->Free();
    } else {
      FindAction(*thing).Abort();
    }
    advance(2min);
    EXPECT_THAT(ran(), IsEmpty()) << (free ? "Free" : "Abort");
    // Nothing is kept for a Resume after an abort.
    action->Resume();
    advance(2min);
    EXPECT_THAT(ran(), IsEmpty()) << (free ? "Free" : "Abort");
  }

  // The absent Action does nothing at all.
  ThingPtr bare = Thing::New({NewOnAction({"SAY meow"})});
  // FindAction returns an Action that can be called even when the thing has none; Found() tells
  // the difference. The thing does have a line to perform, so only the missing Action can be what
  // keeps the queue empty.
  has::Action& absent = FindAction(*bare);
  EXPECT_FALSE(absent.Found());
  absent.Schedule();
  absent.Resume();
  absent.Suspend();
  absent.Abort();
  EXPECT_EQ(queue_.Pending(), 0u);
}

TEST_F(ActionTest, SuspendKeepsTheTimeLeftAndResumeWaitsJustThat) {
  auto action = NewAction(1min, 30s);
  ThingPtr thing = Thing::New({NewOnAction({"SAY meow"}), action});
  action->Schedule();
  // Between 60 and 89, depending on the jitter; everything below is reckoned from it.
  const std::int64_t first = lastDueIn();
  advance(20s);
  action->Suspend();
  // Suspending twice keeps what the first one kept.
  action->Suspend();
  advance(5min);
  EXPECT_THAT(ran(), IsEmpty());

  action->Resume();
  EXPECT_EQ(lastDueIn(), first - 20) << "resuming adds no jitter";
  // With a first delay of 75, the 20 seconds before the suspension leave 55. After 54 of them
  // nothing may have run, and the next second brings the event. The five minutes spent suspended
  // do not count.
  advance(std::chrono::seconds(first - 21));
  EXPECT_THAT(ran(), IsEmpty());
  advance(1s);
  EXPECT_THAT(ran(), ElementsAre("$ACTION SAY meow"));
  // Once resumed, nothing is kept: resuming again queues nothing.
  action->Resume();
  EXPECT_EQ(queue_.Pending(), 0u);
}

TEST_F(ActionTest, CopyAndMarshalKeepTheTimeLeftOfAPendingEvent) {
  auto action = NewAction(1min, 0s);
  ThingPtr thing = Thing::New({NewOnAction({"SAY meow"}), action});
  // DUE_IN is written only when there is time left to keep, so an Action that was never scheduled
  // is saved without it.
  EXPECT_EQ(thing->Marshal().Value("action"), "AFTER→1M JITTER→0S");
  action->Schedule();
  advance(15s);
  EXPECT_EQ(thing->Marshal().Value("action"), "AFTER→1M DUE_IN→45S JITTER→0S");

  // The copy takes over the 45 seconds left as a kept time, as if it had been suspended, and no
  // event of its own.
  ThingPtr copy = thing->Copy();
  EXPECT_EQ(copy->Marshal().Value("action"), "AFTER→1M DUE_IN→45S JITTER→0S");
  EXPECT_EQ(queue_.Pending(), 1u) << "the copy has nothing pending";
  // Aborting the copy leaves the original's event alone, and the copy resumes from 45s.
  FindAction(*copy).Abort();
  // Unlike an Action whose own event was aborted, the copy had nothing pending, so its kept time
  // survives the Abort and can be resumed.
  FindAction(*copy).Resume();
  EXPECT_EQ(lastDueIn(), 45);
  advance(45s);
  // Both events were due in 45 seconds, the original's and the copy's, so the line appears twice.
  EXPECT_THAT(ran(), ElementsAre("$ACTION SAY meow", "$ACTION SAY meow"));
}

TEST_F(ActionTest, RoundTripThroughThings) {
  RegisterKinds();
  RegisterActionKinds();
  struct Case {
    const char* action;
    // The saved form is always the same whatever was read: keys in upper case and in fixed order,
    // "due-in" as DUE_IN, 90s as 1M30S, and zero for a missing interval or jitter.
    const char* saved;
  } cases[] = {
      {"AFTER→1M JITTER→30S", "AFTER→1M JITTER→30S"},
      {"after→90s jitter→10s due-in→10s", "AFTER→1M30S DUE_IN→10S JITTER→10S"},
      {"DUE_IN→2m", "AFTER→0S DUE_IN→2M JITTER→0S"},
      {"", "AFTER→0S JITTER→0S"},
  };
  for (const Case& c : cases) {
    ThingPtr thing = Thing::New();
    thing->Unmarshal(-1, recordjar::Record{{"ACTION", c.action}, {"ONACTION", "SAY a: SAY b"}});
    const recordjar::Record saved = thing->Marshal();
    EXPECT_EQ(saved.Value("action"), c.saved) << c.action;
    EXPECT_EQ(saved.Value("onaction"), "SAY a\n: SAY b") << c.action;

    ThingPtr again = Thing::New();
    // Reading the saved text and saving it again must change nothing, or records would drift a
    // little with each save.
    again->Unmarshal(-1, recordjar::Record{{"ACTION", saved.Value("action")},
                                           {"ONACTION", saved.Value("onaction")}});
    EXPECT_EQ(again->Marshal().Value("action"), c.saved) << c.action;
    EXPECT_EQ(again->Marshal().Value("onaction"), "SAY a\n: SAY b") << c.action;
  }

  // A due time read from a file is where Resume starts from.
  ThingPtr thing = Thing::New();
  thing->Unmarshal(-1, recordjar::Record{{"ACTION", "AFTER→1M DUE_IN→10S"}, {"ONACTION", "SAY a"}});
  FindAction(*thing).Resume();
  // The kept 10 seconds are used, not the full interval of a minute.
  EXPECT_EQ(lastDueIn(), 10);
}

TEST_F(ActionTest, UnknownKeysAreLoggedAndIgnored) {
  LogCapture log;
  has::AttributePtr made = Action::Absent().Unmarshal("AFTER→1M SPEED→3 JITTER→5S");
  EXPECT_LOG(log, "Action.unmarshal unknown attribute: \"SPEED\": \"3\"");
  // The pairs on both sides of the unknown one still take effect.
  EXPECT_EQ(made->Marshal().value, "AFTER→1M JITTER→5S");
}

TEST(OnActionTest, EachLineIsEquallyLikely) {
  config::SeedRandom(42);
  auto onAction = NewOnAction({"SAY a", "SAY b", "SAY c"});
  std::map<std::string, int> picks;
  for (int i = 0; i < 3000; ++i) ++picks[onAction->ActionText()];
  ASSERT_EQ(picks.size(), 3u);
  for (const auto& [line, n] : picks) {
    // Each line is expected 1000 times in 3000 picks, with a standard deviation of about 26. The
    // margin of 150 is nearly six of those, so only a real bias falls outside it.
    EXPECT_GT(n, 850) << line;
    EXPECT_LT(n, 1150) << line;
  }
  // A copy shares the lines.
  EXPECT_EQ(onAction->Copy()->Marshal().value, "SAY a\n: SAY b\n: SAY c");
  EXPECT_EQ(OnAction::Absent().ActionText(), "");
}

TEST_F(ActionTest, DumpLines) {
  const std::string ptr = "0x[0-9a-f]+";
  auto action = NewAction(1min, 30s, 10s);
  auto onAction = NewOnAction({"SAY \"hi\"", "$ACT washes."});
  ThingPtr thing = Thing::New({onAction, action});
  // Without a pending event the dump shows the kept time: a null pointer, the 10 seconds given
  // above and the source "in".
  EXPECT_THAT(DumpLines(*action),
              ContainsRegex("^`- " + ptr +
                            " attr::Action - after: 1m0s, jitter: 30s\n"
                            "   `- 0x0 event::Cancel - due: 10s, source: in\n$"));
  action->Schedule();
  advance(5s);
  // Read back after the 5 seconds have passed, because the jitter makes the delay unknown in
  // advance. The dump must show the same time left, now with a real pointer and the source "at".
  const std::int64_t left = lastDueIn();
  EXPECT_THAT(DumpLines(*action),
              ContainsRegex("\n   `- " + ptr + " event::Cancel - due: " +
                            recordjar::encode::DurationText(std::chrono::seconds(left)) +
                            ", source: at\n$"));
  EXPECT_THAT(DumpLines(*onAction), ContainsRegex("^`- " + ptr + " attr::OnAction - actions 2:\n"));
  EXPECT_THAT(DumpLines(*onAction), HasSubstr("\n   |- #0: \"SAY \\\"hi\\\"\"\n"
                                              "   `- #1: \"$ACT washes.\"\n"));
  EXPECT_THAT(DumpLines(*NewOnAction({})),
              ContainsRegex("^`- " + ptr + " attr::OnAction - actions 0:\n$"));
}

}  // namespace
}  // namespace attr
