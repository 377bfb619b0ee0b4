// Start locations: the list of every Start, and drawing one at random.

#include "attr/start.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/thing.h"
#include "config/random.h"
#include "recordjar/record.h"
#include "support/attr_fakes.h"

namespace attr {
namespace {

using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAreArray;

// Every test leaves the list as empty as it found it.
class StartTest : public ::testing::Test {
 protected:
  StartTest() { EXPECT_EQ(StartCount(), 0u) << "a Start outlived an earlier test"; }
  ~StartTest() override {
    for (const ThingPtr& thing : things_) thing->Free();
    EXPECT_EQ(StartCount(), 0u);
  }

  // A location marked as a start.
  has::Inventory* startLocation() {
    auto inventory = NewInventory();
    things_.push_back(Thing::New({inventory, NewExits(), NewStart()}));
    return inventory.get();
  }
  // The inventories that many draws return.
  std::set<has::Inventory*> drawn() const {
    std::set<has::Inventory*> seen;
    for (int i = 0; i < 200; ++i) seen.insert(Start::Absent().Pick());
    return seen;
  }

  std::vector<ThingPtr> things_;
};

TEST_F(StartTest, PickDrawsAmongEveryStartLeft) {
  config::SeedRandom(3);
  EXPECT_EQ(Start::Absent().Pick(), nullptr) << "no start location at all";

  std::vector<has::Inventory*> all;
  for (int i = 0; i < 3; ++i) all.push_back(startLocation());
  EXPECT_EQ(StartCount(), 3u);
  EXPECT_THAT(drawn(), UnorderedElementsAreArray(all));

  // Freeing the middle one takes exactly that one out.
  const ThingPtr middle = things_[1];
  things_.erase(things_.begin() + 1);
  middle->Free();
  EXPECT_EQ(StartCount(), 2u);
  EXPECT_THAT(drawn(), UnorderedElementsAreArray({all[0], all[2]}));

  // Freeing a Start twice takes out no other.
  auto spare = NewStart();
  EXPECT_EQ(StartCount(), 3u);
  spare->Free();
  spare->Free();
  EXPECT_EQ(StartCount(), 2u);

  // A Start whose Thing holds no inventory sends no one there.
  ThingPtr item = Thing::New({NewStart()});
  EXPECT_EQ(StartCount(), 3u);
  EXPECT_THAT(drawn(), UnorderedElementsAreArray({all[0], all[2]}));
  item->Free();
}

TEST_F(StartTest, EveryWayOfMakingOneListsIt) {
  ThingPtr record = Thing::New();
  RegisterStartKinds();
  record->Unmarshal(-1, recordjar::Record{{"START", "anything at all"}});
  EXPECT_TRUE(FindStart(*record).Found());
  EXPECT_EQ(StartCount(), 1u);
  EXPECT_EQ(record->Marshal().Value("start"), "");
  EXPECT_TRUE(record->Marshal().Get("start").has_value());

  ThingPtr copy = record->Copy();
  EXPECT_EQ(StartCount(), 2u);
  // The absent Start copies to itself and is never listed.
  EXPECT_EQ(Start::Absent().Copy().get(), &Start::Absent());
  EXPECT_EQ(StartCount(), 2u);
  EXPECT_THAT(testing_support::DumpLine(FindStart(*copy)), MatchesRegex("0x[0-9a-f]+ attr::Start"));

  // A Thing dropped without being freed takes its Start out with it.
  copy.reset();
  EXPECT_EQ(StartCount(), 1u);
  record->Free();
  EXPECT_EQ(StartCount(), 0u);
  EXPECT_FALSE(FindStart(*Thing::New()).Found());
}

TEST_F(StartTest, MadeFreedAndPickedFromManyThreads) {
  has::Inventory* home = startLocation();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        ThingPtr location = Thing::New({NewInventory(), NewStart()});
        ThingPtr copy = location->Copy();
        EXPECT_NE(Start::Absent().Pick(), nullptr);
        location->Free();
        // The copy goes without Free.
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(StartCount(), 1u);
  EXPECT_EQ(Start::Absent().Pick(), home);
}

}  // namespace
}  // namespace attr
