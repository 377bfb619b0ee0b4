/*
 * Runs clean-ups against a fake event queue. Calls keeps the requests made so far, cancelled ones
 * included, while Live holds those still pending. Schedule asks the queue for an event in the name
 * of whatever holds the thing. Suspend cancels it but keeps the time left for Resume, and Abort
 * drops both. Whether a clean-up is active also depends on the containers around the thing, so
 * tests put a thing somewhere before scheduling it. The rest covers saving and loading, dumps, the
 * text shown on clean-up and calls racing from several threads.
 */
#include "attr/cleanup.h"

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
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/oncleanup.h"
#include "attr/reset.h"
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

// Members are built in the order declared and destroyed in reverse, so queue_ is there before the
// things and outlives them. The constructor body runs after that, when both hall_ and bag_ exist.
class CleanupTest : public ::testing::Test {
 protected:
  // The hall, with a bag (that cleans up) lying in it.
  CleanupTest() { put(hall_, bag_); }

  FakeQueue queue_;
  ThingPtr hall_ = container("the hall");
  std::shared_ptr<Cleanup> bagCleanup_ = NewCleanup(1h, 0s);
  ThingPtr bag_ = container("a bag", {bagCleanup_});
};

// The actor is the direct holder: the hall for an apple on its floor, the bag once the apple is
// moved into it.
TEST_F(CleanupTest, DroppingQueuesTheCleanupForWhereTheThingIs) {
  auto cleanup = NewCleanup(10min, 30s);
  ThingPtr apple = item("an apple", {cleanup});
  put(hall_, apple);
  EXPECT_FALSE(cleanup->Active());
  cleanup->Schedule();
  EXPECT_TRUE(cleanup->Active());
  std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].actor, hall_);
  EXPECT_EQ(calls[0].input, "$CLEANUP " + apple->UID());
  EXPECT_EQ(calls[0].delay, 10min);
  EXPECT_EQ(calls[0].jitter, 30s);

  // Already active: a second drop changes nothing.
  cleanup->Schedule();
  EXPECT_EQ(queue_.Calls().size(), 1u);

  // Getting it back cancels the event.
  FindCleanup(*apple).Abort();
  EXPECT_FALSE(cleanup->Active());
  EXPECT_THAT(queue_.Live(), IsEmpty());

  // Put into a bag nobody carries, the bag is the actor.
  inv(hall_).Move(apple, inv(bag_));
  cleanup->Schedule();
  calls = queue_.Calls();
  // The cancelled request still counts in Calls, so the new one is the second, at index 1.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].actor, bag_);
  apple->Free();
  EXPECT_THAT(queue_.Live(), IsEmpty()) << "Free cancels";
}

// Activity is looked up outwards, from the apple to the bag, or from the pear through the box to
// the bag. The number of requests stays at one throughout, the bag's own.
TEST_F(CleanupTest, AnItemInAnActiveBagSchedulesNothing) {
  bagCleanup_->Schedule();
  ASSERT_EQ(queue_.Calls().size(), 1u);
  auto cleanup = NewCleanup(10min, 0s);
  ThingPtr apple = item("an apple", {cleanup});
  put(bag_, apple);
  // The bag takes it along.
  EXPECT_TRUE(cleanup->Active());
  cleanup->Schedule();
  EXPECT_EQ(queue_.Calls().size(), 1u);

  // Also inside a box (without a clean-up of its own) inside the bag.
  ThingPtr box = container("a box");
  // The box has no clean-up, so the search for an active one must not stop there but go on to what
  // holds the box.
  put(bag_, box);
  auto deeper = NewCleanup(10min, 0s);
  ThingPtr pear = item("a pear", {deeper});
  put(box, pear);
  EXPECT_TRUE(deeper->Active());
  deeper->Schedule();
  EXPECT_EQ(queue_.Calls().size(), 1u);

  // Once the bag's clean-up is aborted, neither is active any more.
  bagCleanup_->Abort();
  // Nothing was done to the apple or the pear here. Their answer changes because it rests on the
  // bag's pending event and not on a state of their own.
  EXPECT_FALSE(cleanup->Active());
  EXPECT_FALSE(deeper->Active());
}

// Order matters: the inner clean-ups can only get events of their own while the bag is idle.
// Scheduling the bag afterwards has to take these back, or the contents would be cleaned up
// separately from it.
TEST_F(CleanupTest, CleaningUpABagAbortsItsContents) {
  auto cleanup = NewCleanup(10min, 0s);
  ThingPtr apple = item("an apple", {cleanup});
  ThingPtr box = container("a box");
  auto deeper = NewCleanup(10min, 0s);
  ThingPtr pear = item("a pear", {deeper});
  put(bag_, apple);
  put(bag_, box);
  put(box, pear);
  ASSERT_THAT(names(inv(bag_).Contents()), ElementsAre("an apple", "a box"));
  // Dropped into the bag first (the bag lying there idle), then the bag is dropped.
  cleanup->Schedule();
  deeper->Schedule();
  ASSERT_EQ(queue_.Live().size(), 2u);
  EXPECT_EQ(queue_.Calls()[0].actor, bag_);
  EXPECT_EQ(queue_.Calls()[1].actor, box);

  bagCleanup_->Schedule();
  const std::vector<Call> live = queue_.Live();
  // Three requests were made, and the two for the apple and the pear are cancelled, which leaves
  // the bag's.
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].input, "$CLEANUP " + bag_->UID());
  EXPECT_EQ(live[0].actor, hall_);
  EXPECT_TRUE(cleanup->Active()) << "through the bag";

  // Picking the bag up aborts everything inside it as well.
  cleanup->Schedule();
  bagCleanup_->Abort();
  EXPECT_THAT(queue_.Live(), IsEmpty());
}

// The queue is asked with no lock of the Cleanup held; an abort that comes meanwhile wins.
TEST_F(CleanupTest, AnAbortWhileQueueingWins) {
  // The callback aborts in the middle of the request, before Schedule has finished. The request is
  // therefore counted in Calls, but its event must not survive in Live, or it would fire for a bag
  // already picked up.
  queue_.During([this] { bagCleanup_->Abort(); });
  bagCleanup_->Schedule();
  ASSERT_EQ(queue_.Calls().size(), 1u);
  EXPECT_THAT(queue_.Live(), IsEmpty());
  EXPECT_FALSE(bagCleanup_->Active());
}

// Without a place there is no holder to act, so both Schedule and Resume must leave the queue
// alone.
TEST_F(CleanupTest, AThingThatIsNowhereIsNotActiveAndQueuesNothing) {
  auto cleanup = NewCleanup(10min, 0s);
  ThingPtr apple = item("an apple", {cleanup});
  EXPECT_FALSE(cleanup->Active());
  cleanup->Schedule();
  cleanup->Resume();
  EXPECT_THAT(queue_.Calls(), IsEmpty());
  // The calls above must not give the apple a Locate as a side effect.
  EXPECT_FALSE(FindLocate(*apple).Found());
}

TEST_F(CleanupTest, SuspendKeepsTheTimeLeftAndResumeQueuesJustThat) {
  auto cleanup = NewCleanup(10min, 30s);
  ThingPtr apple = item("an apple", {cleanup});
  put(hall_, apple);
  // Nothing pending: Suspend keeps nothing.
  cleanup->Suspend();
  // DUE_IN is left out when there is no time left to keep.
  EXPECT_EQ(saved(*cleanup), "AFTER→10M JITTER→30S");

  cleanup->Schedule();
  queue_.Advance(4min);
  cleanup->Suspend();
  EXPECT_FALSE(cleanup->Active());
  EXPECT_THAT(queue_.Live(), IsEmpty());
  // Ten minutes less the four that passed leaves six.
  EXPECT_EQ(saved(*cleanup), "AFTER→10M DUE_IN→6M JITTER→30S");

  cleanup->Resume();
  std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].delay, 6min);
  // The time left is exact, so the 30s jitter is not applied a second time on resuming.
  EXPECT_EQ(calls[1].jitter, 0s);
  EXPECT_EQ(saved(*cleanup), "AFTER→10M DUE_IN→6M JITTER→30S");

  // Resuming with nothing kept still queues, at the queue's minimum delay.
  cleanup->Abort();
  cleanup->Resume();
  calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].delay, 0s);
  // Of the three requests, Suspend cancelled the first and Abort the second.
  EXPECT_EQ(queue_.Live().size(), 1u);
}

// The copy takes the time left from the pending event, 10 minutes less 1, but not the event
// itself, so only the original's stays live.
TEST_F(CleanupTest, CopyKeepsTheTimeLeftButNothingPending) {
  auto cleanup = NewCleanup(10min, 5s);
  ThingPtr apple = item("an apple", {cleanup});
  put(hall_, apple);
  cleanup->Schedule();
  queue_.Advance(1min);
  ThingPtr copy = apple->Copy();
  EXPECT_EQ(saved(FindCleanup(*copy)), "AFTER→10M DUE_IN→9M JITTER→5S");
  EXPECT_FALSE(FindCleanup(*copy).Active()) << "the copy is nowhere and has nothing pending";
  EXPECT_EQ(queue_.Live().size(), 1u);
  EXPECT_EQ(Cleanup::Absent().Copy().get(), &Cleanup::Absent());
}

// The coin lies in the hall, so an empty queue here comes from the missing clean-up and not from a
// missing place.
TEST_F(CleanupTest, TheAbsentCleanupDoesNothing) {
  ThingPtr coin = item("a coin");
  put(hall_, coin);
  has::Cleanup& absent = FindCleanup(*coin);
  EXPECT_FALSE(absent.Found());
  absent.Schedule();
  absent.Resume();
  absent.Suspend();
  absent.Abort();
  absent.Free();
  EXPECT_FALSE(absent.Active());
  // An empty field name stands for nothing to save.
  EXPECT_EQ(absent.Marshal().name, "");
  EXPECT_THAT(queue_.Calls(), IsEmpty());
}

TEST_F(CleanupTest, MarshalAndUnmarshal) {
  EXPECT_EQ(NewCleanup(10min, 0s)->Marshal().name, "cleanup");
  EXPECT_EQ(saved(*NewCleanup(10min, 0s)), "AFTER→10M JITTER→0S");
  // The time left is the third argument but is saved between the other two. Durations are split
  // into units, so 90 seconds read 1M30S.
  EXPECT_EQ(saved(*NewCleanup(1h, 1min + 30s, 2min)), "AFTER→1H DUE_IN→2M JITTER→1M30S");

  struct Case {
    const char* field;
    const char* saved;
  } cases[] = {
      {"AFTER→10M", "AFTER→10M JITTER→0S"},
      {"after→1h jitter→15s due-in→90s", "AFTER→1H DUE_IN→1M30S JITTER→15S"},
      {"DUE_IN→2m", "AFTER→0S DUE_IN→2M JITTER→0S"},
      {"", "AFTER→0S JITTER→0S"},
  };
  // The log is captured anew for each case. Lower-case keys and "due-in" must be read without a
  // message, and AFTER and JITTER are written even when zero.
  for (const Case& c : cases) {
    LogCapture log;
    has::AttributePtr made = Cleanup::Absent().Unmarshal(c.field);
    ASSERT_NE(made, nullptr) << c.field;
    EXPECT_EQ(saved(*made), c.saved) << c.field;
    EXPECT_THAT(log.Messages(), IsEmpty()) << c.field;
  }

  LogCapture log;
  // An unknown key is logged with its empty value and skipped, and the JITTER after it is still
  // read.
  has::AttributePtr made = Cleanup::Absent().Unmarshal("AFTER→1M SPAWN JITTER→5S");
  EXPECT_LOG(log, "Cleanup.unmarshal unknown attribute: \"SPAWN\": \"\"");
  EXPECT_EQ(saved(*made), "AFTER→1M JITTER→5S");
}

TEST_F(CleanupTest, RoundTripThroughThings) {
  // Registration has to come first, since reading a record finds the kind for a field by its name.
  RegisterKinds();
  RegisterResetKinds();
  EXPECT_EQ(internal::Marshaler("CLEANUP"), &Cleanup::Absent());
  EXPECT_EQ(internal::Marshaler("ONCLEANUP"), &OnCleanup::Absent());

  ThingPtr thing = Thing::New();
  thing->Unmarshal(-1, recordjar::Record{{"CLEANUP", "after→10m due_in→3m"},
                                         {"ONCLEANUP", " The apple rots away. "}});
  EXPECT_EQ(FindOnCleanup(*thing).CleanupText(), "The apple rots away.");
  const recordjar::Record record = thing->Marshal();
  EXPECT_EQ(record.Value("cleanup"), "AFTER→10M DUE_IN→3M JITTER→0S");
  EXPECT_EQ(record.Value("oncleanup"), "The apple rots away.");

  // A thing fresh from a record is nowhere, and Resume would queue nothing. Once placed, it asks
  // for the saved 3 minutes, not the full 10.
  put(hall_, thing);
  FindCleanup(*thing).Resume();
  const std::vector<Call> calls = queue_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].delay, 3min);
  EXPECT_EQ(calls[0].input, "$CLEANUP " + thing->UID());
}

TEST_F(CleanupTest, DumpLines) {
  const std::string ptr = "0x[0-9a-f]+";
  auto cleanup = NewCleanup(10min, 30s, 2min);
  ThingPtr apple = item("an apple", {cleanup});
  EXPECT_THAT(DumpLines(*cleanup),
              ContainsRegex("^`- " + ptr +
                            " attr::Cleanup - after: 10m0s, jitter: 30s\n"
                            "   `- 0x0 event::Cancel - due: 2m0s, source: in\n$"));
  // Before this the dump shows the kept 2 minutes with a null event. Schedule starts from the full
  // 10 minutes instead, so after 1 minute 9 are left, now with a real event address.
  put(hall_, apple);
  cleanup->Schedule();
  queue_.Advance(1min);
  EXPECT_THAT(DumpLines(*cleanup),
              ContainsRegex("\n   `- " + ptr + " event::Cancel - due: 9m0s, source: at\n$"));
}

TEST(OnCleanupTest, TextIsTrimmed) {
  auto onCleanup = NewOnCleanup("\n  The apple rots away.  ");
  EXPECT_EQ(onCleanup->CleanupText(), "The apple rots away.");
  EXPECT_EQ(onCleanup->Marshal().name, "oncleanup");
  EXPECT_EQ(onCleanup->Marshal().value, "The apple rots away.");
  EXPECT_EQ(std::dynamic_pointer_cast<OnCleanup>(onCleanup->Copy())->CleanupText(),
            "The apple rots away.");
  EXPECT_THAT(DumpLines(*onCleanup),
              ContainsRegex("^`- 0x[0-9a-f]+ attr::OnCleanup - \"The apple rots away.\"\n$"));

  // An empty text is a real OnCleanup: the clean-up is silent.
  auto silent = NewOnCleanup("");
  EXPECT_TRUE(silent->Found());
  EXPECT_EQ(silent->CleanupText(), "");
  EXPECT_EQ(silent->Marshal().name, "oncleanup");

  // A bare Thing gives the same empty text as a silent clean-up, so only Found tells the two
  // apart.
  ThingPtr bare = Thing::New();
  EXPECT_FALSE(FindOnCleanup(*bare).Found());
  EXPECT_EQ(FindOnCleanup(*bare).CleanupText(), "");
}

// A drop into the bag and a get of the bag may race from two commands in tests of the
// engine's locking; the attribute itself must stay consistent whatever the order.
TEST_F(CleanupTest, ConcurrentCallsLeaveAtMostOneEventPending) {
  auto cleanup = NewCleanup(10min, 0s);
  ThingPtr apple = item("an apple", {cleanup});
  put(hall_, apple);
  // The steps may interleave in any order, so whether an event is left at the end is open, but two
  // would mean that one was lost track of.
  timed_fakes::RaceFiveSteps([&cleanup](int step) {
    switch (step) {
      case 0:
        cleanup->Schedule();
        break;
      case 1:
        cleanup->Suspend();
        break;
      case 2:
        cleanup->Resume();
        break;
      case 3:
        cleanup->Abort();
        break;
      default:
        (void)cleanup->Active();
        (void)cleanup->Marshal();
        break;
    }
  });
  EXPECT_LE(queue_.Live().size(), 1u);
  cleanup->Abort();
  // A final Abort must reach whatever is pending. An event the attribute had forgotten would stay
  // live here.
  EXPECT_THAT(queue_.Live(), IsEmpty());
}

}  // namespace
}  // namespace attr
