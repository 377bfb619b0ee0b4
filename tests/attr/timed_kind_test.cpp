#include "attr/timed_kind.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attr/action.h"
#include "attr/cleanup.h"
#include "attr/onaction.h"
#include "attr/reset.h"
#include "attr/thing.h"
#include "support/timed_fakes.h"

namespace attr {
namespace {

using namespace std::chrono_literals;

using timed_fakes::Call;
using timed_fakes::container;
using timed_fakes::FakeQueue;
using timed_fakes::item;
using timed_fakes::put;
using timed_fakes::saved;

// An event that fell due but has not run yet: the kinds part ways on what is left of it.
// An Action's is running, so nothing of it is saved or kept; a Cleanup or Reset keeps its
// negative time left, so that it is saved and queued again.
TEST(TimedKindTest, AnOverdueEventIsSavedAndResumedAsItsKindSays) {
  struct Case {
    const char* kind;
    std::function<std::shared_ptr<Attribute>()> make;
    std::vector<AttributePtr> others;
    const char* saved;
    // The delay Resume queues with after a Suspend; none when nothing was kept.
    std::vector<std::chrono::nanoseconds> resumed;
  } cases[] = {
      {"action",
       [] { return NewAction(1min, 0s); },
       {NewOnAction({"SAY meow"})},
       "AFTER→1M JITTER→0S",
       {}},
      {"cleanup",
       [] { return NewCleanup(1min, 0s); },
       {},
       "AFTER→1M DUE_IN→-1M JITTER→0S",
       {-1min}},
      {"reset",
       [] { return NewReset(1min, 0s, false, false); },
       {},
       "AFTER→1M DUE_IN→-1M JITTER→0S SPAWN→FALSE WAIT→FALSE",
       {-1min}},
  };
  for (const Case& c : cases) {
    FakeQueue queue;
    const std::shared_ptr<Attribute> timed = c.make();
    auto& events = dynamic_cast<has::Timed&>(*timed);
    std::vector<AttributePtr> attributes = c.others;
    attributes.push_back(timed);
    ThingPtr hall = container("the hall");
    ThingPtr thing = item("a cat", attributes);
    put(hall, thing);
    hall->SetOrigins();

    events.Schedule();
    ASSERT_EQ(queue.Calls().size(), 1u) << c.kind;
    queue.Advance(2min);
    EXPECT_EQ(saved(*timed), c.saved) << c.kind;

    events.Suspend();
    events.Resume();
    std::vector<std::chrono::nanoseconds> resumed;
    for (const Call& call : queue.Calls()) resumed.push_back(call.delay);
    resumed.erase(resumed.begin());
    EXPECT_EQ(resumed, c.resumed) << c.kind;
  }
}

}  // namespace
}  // namespace attr
