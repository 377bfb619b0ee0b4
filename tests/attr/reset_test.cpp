#include "attr/reset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "attr/internal/registry.h"
#include "attr/internal/uid.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/onreset.h"
#include "attr/schedule.h"
#include "attr/thing.h"
#include "recordjar/record.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"
#include "support/timed_fakes.h"

namespace attr {
namespace {

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::DumpLines;
using testing_support::LogCapture;

using timed_fakes::Call;
using timed_fakes::container;
using timed_fakes::FakeQueue;
using timed_fakes::inv;
using timed_fakes::item;
using timed_fakes::names;
using timed_fakes::put;
using timed_fakes::saved;

class ResetTest : public ::testing::Test {
 protected:
  FakeQueue queue_;
  ThingPtr hall_ = container("the hall");
};

TEST_F(ResetTest, ScheduleQueuesTheReturnForTheParentOfTheOrigin) {
  auto reset = NewReset(1h, 30s, false, false);
  ThingPtr key = item("a key", {reset});
  put(hall_, key);
  key->SetOrigins();
  ASSERT_EQ(FindLocate(*key).Origin(), &inv(hall_));

  // Carried off elsewhere: the actor is still the parent of the origin.
  ThingPtr player = container("a player");
  inv(hall_).Move(key, inv(player));
  inv(player).Move(key, inv(hall_));
  inv(hall_).Disable(key);
  reset->Schedule();
  std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].actor, hall_);
  EXPECT_EQ(calls[0].input, "$RESET " + key->UID());
  EXPECT_EQ(calls[0].delay, 1h);
  EXPECT_EQ(calls[0].jitter, 30s);

  // A second schedule replaces the pending one.
  reset->Schedule();
  calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].cancelled());
  EXPECT_FALSE(calls[1].cancelled());

  // Abort and Free cancel it.
  reset->Abort();
  EXPECT_THAT(queue_.Live(), IsEmpty());
  reset->Schedule();
  key->Free();
  EXPECT_THAT(queue_.Live(), IsEmpty());
}

// The queue is asked with no lock of the Reset held; a call that overtakes it meanwhile wins.
TEST_F(ResetTest, ACallWhileQueueingOvertakesTheSchedule) {
  auto reset = NewReset(1h, 0s, false, false);
  ThingPtr key = item("a key", {reset});
  put(hall_, key);
  hall_->SetOrigins();
  queue_.During([&reset] { reset->Abort(); });
  reset->Schedule();
  ASSERT_EQ(queue_.Calls().size(), 1u);
  EXPECT_THAT(queue_.Live(), IsEmpty()) << "the abort came later";

  // A schedule overtaken by another: only the later one stays pending. The later one is
  // recorded first, since it queues while the earlier one is still inside the queue.
  queue_.During([&reset] { reset->Schedule(); });
  reset->Schedule();
  const std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(calls[1].cancelled()) << "the later schedule";
  EXPECT_TRUE(calls[2].cancelled()) << "the overtaken schedule";
  // The survivor is the one the Reset holds.
  reset->Abort();
  EXPECT_THAT(queue_.Live(), IsEmpty());
}

TEST_F(ResetTest, WithoutAnOriginNothingIsQueued) {
  auto reset = NewReset(1h, 0s, false, false, 5min);
  ThingPtr key = item("a key", {reset});
  reset->Schedule();
  put(hall_, key);  // somewhere, but no origin set
  reset->Schedule();
  reset->Resume();
  EXPECT_THAT(queue_.Calls(), IsEmpty());
  // Nothing was queued, so the kept time is still there to be saved.
  EXPECT_EQ(saved(*reset), "AFTER→1H DUE_IN→5M JITTER→0S SPAWN→FALSE WAIT→FALSE");
}

TEST_F(ResetTest, SpawnOfAUniqueItemReturnsNothingAndChangesNothing) {
  auto reset = NewReset(1h, 0s, false, false);
  ThingPtr key = item("a key", {reset, NewInventory()});
  ThingPtr coin = item("a coin");
  put(key, coin);
  put(hall_, key);
  hall_->SetOrigins();
  const std::uint64_t things = internal::ThingCount();

  EXPECT_EQ(reset->Spawn(), nullptr);
  EXPECT_EQ(internal::ThingCount(), things);
  EXPECT_THAT(names(inv(hall_).Contents()), ElementsAre("a key"));
  EXPECT_THAT(inv(hall_).Disabled(), IsEmpty());
  EXPECT_THAT(names(inv(key).Contents()), ElementsAre("a coin"));
  EXPECT_THAT(queue_.Calls(), IsEmpty());
  EXPECT_TRUE(reset->Unique());
  EXPECT_FALSE(reset->Spawnable());
  EXPECT_FALSE(key->Collectable());

  // Nor does the absent Reset: callers then use the Thing itself.
  EXPECT_EQ(FindReset(*coin).Spawn(), nullptr);
  EXPECT_THAT(queue_.Calls(), IsEmpty());
}

TEST_F(ResetTest, SpawnHandsOutACopyAndTakesTheTemplateOutOfPlay) {
  auto reset = NewReset(1h, 30s, true, false);
  ThingPtr sword = item("a sword", {reset});
  put(hall_, sword);
  hall_->SetOrigins();
  EXPECT_TRUE(sword->Collectable()) << "a spawning template is not unique";

  ThingPtr copy = reset->Spawn();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, sword);
  EXPECT_NE(copy->UID(), sword->UID());
  EXPECT_EQ(copy->Ref(), sword->Ref());
  EXPECT_EQ(FindName(*copy).NameText(""), "a sword");

  // The copy stands beside the template, in play; the template is out of play, so it
  // cannot be got a second time before its return.
  EXPECT_EQ(inv(hall_).Contents(), std::vector<ThingPtr>{copy});
  EXPECT_EQ(inv(hall_).Disabled(), std::vector<ThingPtr>{sword});
  EXPECT_EQ(FindLocate(*copy).Where(), &inv(hall_));
  EXPECT_EQ(FindLocate(*sword).Origin(), &inv(hall_));

  // The copy never resets: no Reset, no origin.
  EXPECT_FALSE(FindReset(*copy).Found());
  EXPECT_EQ(FindLocate(*copy).Origin(), nullptr);
  EXPECT_TRUE(copy->Collectable());

  // The template's return is queued.
  const std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].actor, hall_);
  EXPECT_EQ(calls[0].input, "$RESET " + sword->UID());
  EXPECT_EQ(calls[0].delay, 1h);
  EXPECT_EQ(calls[0].jitter, 30s);
  EXPECT_THAT(saved(*reset), ContainsRegex("DUE_IN→1H"));
}

TEST_F(ResetTest, SpawningAContainerCopiesSpawnablesAndMovesEverythingElse) {
  auto chestReset = NewReset(1h, 0s, true, true);
  ThingPtr chest = item("a chest", {chestReset, NewInventory()});
  ThingPtr key = item("a key", {NewReset(10min, 0s, false, false)});
  ThingPtr coin = item("a coin");
  ThingPtr apple = item("an apple", {NewReset(5min, 0s, true, false)});
  auto gemReset = NewReset(20min, 0s, true, false);
  ThingPtr gem = item("a gem", {gemReset});
  ThingPtr ring = item("a ring", {NewReset(30min, 0s, false, false)});
  put(chest, key);
  put(chest, coin);
  put(chest, apple);
  put(chest, gem, false);
  put(chest, ring, false);
  put(hall_, chest);
  hall_->SetOrigins();
  // The gem was taken a while ago: its return is pending with 8 minutes left.
  gemReset->Schedule();
  queue_.Advance(12min);

  ThingPtr copy = chestReset->Spawn();
  ASSERT_NE(copy, nullptr);
  has::Inventory& inside = inv(copy);

  // Unique items and Things without a Reset leave the template and travel with the copy.
  EXPECT_THAT(names(inside.Contents()), ElementsAre("a key", "a coin", "an apple"));
  EXPECT_EQ(inside.Contents()[0], key);
  EXPECT_EQ(inside.Contents()[1], coin);
  EXPECT_EQ(FindLocate(*key).Where(), &inside);
  EXPECT_EQ(FindLocate(*key).Origin(), &inv(chest)) << "a unique item still returns home";
  ASSERT_THAT(names(inside.Disabled()), ElementsAre("a gem", "a ring"));
  EXPECT_EQ(inside.Disabled()[1], ring);

  // Spawnables are copied: the copies keep their Reset, return to the copy and are marked.
  const ThingPtr appleCopy = inside.Contents()[2];
  EXPECT_NE(appleCopy, apple);
  EXPECT_TRUE(FindReset(*appleCopy).IsSpawned());
  EXPECT_FALSE(FindReset(*apple).IsSpawned());
  EXPECT_EQ(FindLocate(*appleCopy).Origin(), &inside);
  EXPECT_EQ(FindLocate(*appleCopy).Where(), &inside);
  const ThingPtr gemCopy = inside.Disabled()[0];
  EXPECT_NE(gemCopy, gem);
  EXPECT_TRUE(FindReset(*gemCopy).IsSpawned());
  EXPECT_EQ(FindLocate(*gemCopy).Origin(), &inside);

  // The template keeps only its spawnables, and comes back without the unique items.
  EXPECT_THAT(inv(chest).Contents(), ElementsAre(apple));
  EXPECT_THAT(inv(chest).Disabled(), ElementsAre(gem));
  EXPECT_EQ(inv(hall_).Disabled(), std::vector<ThingPtr>{chest});
  EXPECT_EQ(inv(hall_).Contents(), std::vector<ThingPtr>{copy});
  EXPECT_TRUE(chestReset->Wait());

  // Queued: the disabled gem copy resumes what was left of the gem's return, then the
  // template's return; the gem's own return is left alone.
  const std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].input, "$RESET " + gem->UID());
  EXPECT_FALSE(calls[0].cancelled());
  EXPECT_EQ(calls[1].input, "$RESET " + chest->UID());
  EXPECT_EQ(calls[1].actor, hall_);
  EXPECT_EQ(calls[2].input, "$RESET " + gemCopy->UID());
  EXPECT_EQ(calls[2].actor, copy);
  EXPECT_EQ(calls[2].delay, 8min);
  EXPECT_EQ(calls[2].jitter, 0s);
}

TEST_F(ResetTest, SuspendKeepsTheTimeLeftAndResumeQueuesJustThat) {
  auto reset = NewReset(1h, 30s, false, false);
  ThingPtr key = item("a key", {reset});
  put(hall_, key);
  hall_->SetOrigins();

  // Nothing pending, nothing kept: neither changes anything.
  reset->Suspend();
  reset->Resume();
  EXPECT_THAT(queue_.Calls(), IsEmpty());
  EXPECT_EQ(saved(*reset), "AFTER→1H JITTER→30S SPAWN→FALSE WAIT→FALSE");

  reset->Schedule();
  queue_.Advance(48min);
  reset->Suspend();
  EXPECT_THAT(queue_.Live(), IsEmpty());
  EXPECT_EQ(saved(*reset), "AFTER→1H DUE_IN→12M JITTER→30S SPAWN→FALSE WAIT→FALSE");
  // Suspending again with nothing pending leaves the kept time unchanged.
  queue_.Advance(5min);
  reset->Suspend();
  EXPECT_EQ(saved(*reset), "AFTER→1H DUE_IN→12M JITTER→30S SPAWN→FALSE WAIT→FALSE");
  // An abort with nothing pending keeps it too.
  reset->Abort();
  EXPECT_EQ(saved(*reset), "AFTER→1H DUE_IN→12M JITTER→30S SPAWN→FALSE WAIT→FALSE");

  reset->Resume();
  const std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].input, "$RESET " + key->UID());
  EXPECT_EQ(calls[1].delay, 12min);
  EXPECT_EQ(calls[1].jitter, 0s) << "resuming adds no jitter";
  // Pending now, nothing kept: the time left is that of the event.
  queue_.Advance(2min);
  EXPECT_EQ(saved(*reset), "AFTER→1H DUE_IN→10M JITTER→30S SPAWN→FALSE WAIT→FALSE");
  reset->Abort();
  EXPECT_EQ(saved(*reset), "AFTER→1H JITTER→30S SPAWN→FALSE WAIT→FALSE");
  reset->Resume();
  EXPECT_EQ(queue_.Calls().size(), 2u);
}

TEST_F(ResetTest, AnOverdueReturnKeepsItsNegativeTimeLeft) {
  auto reset = NewReset(1min, 0s, false, false);
  ThingPtr key = item("a key", {reset});
  put(hall_, key);
  hall_->SetOrigins();
  reset->Schedule();
  queue_.Advance(2min);
  // Pending: saved whatever the sign of its time left.
  EXPECT_EQ(saved(*reset), "AFTER→1M DUE_IN→-1M JITTER→0S SPAWN→FALSE WAIT→FALSE");
  // Suspended and resumed, it is queued again (the queue makes that its minimum delay).
  reset->Suspend();
  reset->Resume();
  const std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].delay, -1min);
}

TEST_F(ResetTest, CopyKeepsTheSettingsAndTheTimeLeftButNothingPending) {
  auto reset = NewReset(1h, 10s, true, true);
  ThingPtr sword = item("a sword", {reset});
  put(hall_, sword);
  hall_->SetOrigins();
  reset->Spawned();
  reset->Schedule();
  queue_.Advance(15min);

  auto copy = std::dynamic_pointer_cast<Reset>(reset->Copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(saved(*copy), "AFTER→1H DUE_IN→45M JITTER→10S SPAWN→TRUE WAIT→TRUE");
  EXPECT_FALSE(copy->IsSpawned());
  EXPECT_TRUE(reset->IsSpawned());
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_EQ(queue_.Live().size(), 1u) << "the copy has nothing pending";
  copy->Abort();
  EXPECT_EQ(queue_.Live().size(), 1u);
}

TEST_F(ResetTest, TheAbsentResetDoesNothing) {
  ThingPtr coin = item("a coin");
  put(hall_, coin);
  has::Reset& absent = FindReset(*coin);
  EXPECT_FALSE(absent.Found());
  EXPECT_EQ(&absent, &Reset::Absent());
  absent.Schedule();
  absent.Resume();
  absent.Suspend();
  absent.Abort();
  absent.Spawned();
  absent.Free();
  EXPECT_FALSE(absent.IsSpawned());
  EXPECT_FALSE(absent.Unique());
  EXPECT_FALSE(absent.Spawnable());
  EXPECT_FALSE(absent.Wait());
  EXPECT_EQ(absent.Spawn(), nullptr);
  EXPECT_EQ(absent.Copy().get(), &Reset::Absent());
  EXPECT_EQ(absent.Marshal().name, "");
  EXPECT_THAT(queue_.Calls(), IsEmpty());
  EXPECT_TRUE(coin->Collectable());
}

TEST_F(ResetTest, MarshalForms) {
  EXPECT_EQ(NewReset(1h, 0s, false, false)->Marshal().name, "reset");
  EXPECT_EQ(saved(*NewReset(1h, 0s, false, false)), "AFTER→1H JITTER→0S SPAWN→FALSE WAIT→FALSE");
  EXPECT_EQ(saved(*NewReset(1h, 0s, false, false, 12min)),
            "AFTER→1H DUE_IN→12M JITTER→0S SPAWN→FALSE WAIT→FALSE");
  EXPECT_EQ(saved(*NewReset(90s, 1h + 30s, true, true)),
            "AFTER→1M30S JITTER→1H30S SPAWN→TRUE WAIT→TRUE");
  // A negative kept time is not saved.
  EXPECT_EQ(saved(*NewReset(0s, 0s, false, false, -5s)),
            "AFTER→0S JITTER→0S SPAWN→FALSE WAIT→FALSE");
}

TEST_F(ResetTest, UnmarshalReadsThePairs) {
  struct Case {
    const char* field;
    const char* saved;
  } cases[] = {
      {"AFTER→1H DUE_IN→12M JITTER→0S SPAWN→FALSE WAIT→FALSE",
       "AFTER→1H DUE_IN→12M JITTER→0S SPAWN→FALSE WAIT→FALSE"},
      {"after→90s jitter→10s due-in→10s wait→t",
       "AFTER→1M30S DUE_IN→10S JITTER→10S SPAWN→FALSE WAIT→TRUE"},
      // A boolean key without a value, or with an empty one, is true.
      {"SPAWN after→1h", "AFTER→1H JITTER→0S SPAWN→TRUE WAIT→FALSE"},
      {"SPAWN→ WAIT→", "AFTER→0S JITTER→0S SPAWN→TRUE WAIT→TRUE"},
      {"", "AFTER→0S JITTER→0S SPAWN→FALSE WAIT→FALSE"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    has::AttributePtr made = Reset::Absent().Unmarshal(c.field);
    ASSERT_NE(made, nullptr) << c.field;
    EXPECT_EQ(saved(*made), c.saved) << c.field;
    EXPECT_THAT(log.Messages(), IsEmpty()) << c.field;
  }

  // A SPAWN that is no boolean word is logged by the codec and reads as false.
  LogCapture log;
  has::AttributePtr made = Reset::Absent().Unmarshal("SPAWN→YES AFTER→1M");
  EXPECT_LOG(log, "Boolean field has invalid value \"YES\", using default: false");
  EXPECT_EQ(saved(*made), "AFTER→1M JITTER→0S SPAWN→FALSE WAIT→FALSE");
}

TEST_F(ResetTest, UnknownKeysAreLoggedAndIgnored) {
  LogCapture log;
  has::AttributePtr made = Reset::Absent().Unmarshal("AFTER→1M SPEED→3 SPAWN JITTER→5S");
  EXPECT_LOG(log, "Reset.unmarshal unknown attribute: \"SPEED\": \"3\"");
  EXPECT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(saved(*made), "AFTER→1M JITTER→5S SPAWN→TRUE WAIT→FALSE");
}

TEST_F(ResetTest, RoundTripThroughThings) {
  RegisterKinds();
  RegisterResetKinds();
  RegisterResetKinds();  // safe to call again
  EXPECT_EQ(internal::Marshaler("RESET"), &Reset::Absent());
  EXPECT_EQ(internal::Marshaler("ONRESET"), &OnReset::Absent());

  ThingPtr thing = Thing::New();
  thing->Unmarshal(
      -1, recordjar::Record{{"RESET", "after→1h due_in→12m"}, {"ONRESET", "  The key is back.\n"}});
  EXPECT_TRUE(FindReset(*thing).Found());
  EXPECT_EQ(FindOnReset(*thing).ResetText(), "The key is back.");
  const recordjar::Record record = thing->Marshal();
  EXPECT_EQ(record.Value("reset"), "AFTER→1H DUE_IN→12M JITTER→0S SPAWN→FALSE WAIT→FALSE");
  EXPECT_EQ(record.Value("onreset"), "The key is back.");

  // Read from a file with a due time, it starts suspended: Resume continues from there.
  put(hall_, thing);
  thing->SetOrigins();
  FindReset(*thing).Resume();
  const std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].delay, 12min);
}

TEST_F(ResetTest, DumpLines) {
  const std::string ptr = "0x[0-9a-f]+";
  auto reset = NewReset(1h, 30s, true, false, 12min);
  ThingPtr sword = item("a sword", {reset});
  EXPECT_THAT(DumpLines(*reset),
              ContainsRegex("^`- " + ptr +
                            " attr::Reset - after: 1h0m0s, jitter: 30s, spawn: true, spawned: "
                            "false, wait: false\n"
                            "   `- 0x0 event::Cancel - due: 12m0s, source: in\n$"));
  put(hall_, sword);
  hall_->SetOrigins();
  reset->Schedule();
  queue_.Advance(10min);
  EXPECT_THAT(DumpLines(*reset),
              ContainsRegex("\n   `- " + ptr + " event::Cancel - due: 50m0s, source: at\n$"));
  EXPECT_THAT(DumpLines(*reset), Not(ContainsRegex("0x0 event")));
}

TEST(OnResetTest, TextIsTrimmed) {
  auto onReset = NewOnReset(" \t The door swings shut. \n");
  EXPECT_TRUE(onReset->Found());
  EXPECT_EQ(onReset->ResetText(), "The door swings shut.");
  EXPECT_EQ(onReset->Marshal().name, "onreset");
  EXPECT_EQ(onReset->Marshal().value, "The door swings shut.");
  EXPECT_EQ(std::dynamic_pointer_cast<OnReset>(onReset->Copy())->ResetText(),
            "The door swings shut.");
  EXPECT_THAT(DumpLines(*onReset),
              ContainsRegex("^`- 0x[0-9a-f]+ attr::OnReset - \"The door swings shut.\"\n$"));

  // An empty text is a real OnReset: the return is silent.
  has::AttributePtr silent = OnReset::Absent().Unmarshal("   ");
  ASSERT_NE(silent, nullptr);
  EXPECT_TRUE(silent->Found());
  EXPECT_EQ(std::dynamic_pointer_cast<OnReset>(silent)->ResetText(), "");

  ThingPtr bare = Thing::New();
  EXPECT_FALSE(FindOnReset(*bare).Found());
  EXPECT_EQ(FindOnReset(*bare).ResetText(), "");
  EXPECT_EQ(OnReset::Absent().Marshal().name, "");
}

// Commands of different locations may ask one Reset at once (a save reads it while a command
// schedules it): of the racing calls the last decides, and no handle is raised twice.
TEST_F(ResetTest, ConcurrentCallsLeaveAtMostOneEventPending) {
  auto reset = NewReset(1h, 0s, false, false);
  ThingPtr key = item("a key", {reset});
  put(hall_, key);
  hall_->SetOrigins();
  timed_fakes::RaceFiveSteps([&reset](int step) {
    switch (step) {
      case 0:
        reset->Schedule();
        break;
      case 1:
        reset->Suspend();
        break;
      case 2:
        reset->Resume();
        break;
      case 3:
        reset->Abort();
        break;
      default:
        (void)reset->Marshal();
        (void)reset->Copy();
        break;
    }
  });
  EXPECT_LE(queue_.Live().size(), 1u);
  reset->Abort();
  EXPECT_THAT(queue_.Live(), IsEmpty());
}

}  // namespace
}  // namespace attr
