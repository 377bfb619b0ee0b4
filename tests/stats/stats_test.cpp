#include "stats/stats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "attr/internal/uid.h"
#include "attr/thing.h"
#include "config/config.h"
#include "config/testing.h"
#include "stats/players.h"
#include "support/log_capture.h"

namespace stats {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using testing_support::LogCapture;

TEST(ScaleTest, ReducesToTheLargestUnitBelow1024) {
  const struct Case {
    std::int64_t value;
    std::int64_t want;
    std::string_view unit;
  } cases[] = {
      {0, 0, "b"},
      {1023, 1023, "b"},
      {1024, 1, "kb"},
      {2047, 1, "kb"},
      {5'000'000, 4, "Mb"},
      {-2048, -2, "kb"},
      {-1023, -1023, "b"},
      {std::int64_t{1} << 40, 1, "Tb"},
      {std::numeric_limits<std::int64_t>::max(), 7, "Eb"},
      {std::numeric_limits<std::int64_t>::min(), -8, "Eb"},
  };
  for (const Case& c : cases) {
    const Scaled got = scale(c.value);
    EXPECT_EQ(got.value, c.want) << c.value;
    EXPECT_EQ(got.unit, c.unit) << c.value;
    if (c.value < 0) continue;
    const UScaled ugot = uscale(static_cast<std::uint64_t>(c.value));
    EXPECT_EQ(ugot.value, static_cast<std::uint64_t>(c.want)) << c.value;
    EXPECT_EQ(ugot.unit, c.unit) << c.value;
  }
  const UScaled top = uscale(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(top.value, 15u);
  EXPECT_EQ(top.unit, "Eb");
}

// Figures the test sets, counting how often they are read and letting a test wait for a
// number of reads.
class FakeFigures {
 public:
  void Set(const Figures& f) {
    std::lock_guard lock(mu_);
    figures_ = f;
  }
  int Reads() const {
    std::lock_guard lock(mu_);
    return reads_;
  }
  bool WaitForReads(int n) {
    std::unique_lock lock(mu_);
    return read_.wait_for(lock, 30s, [&] { return reads_ >= n; });
  }
  FigureSource Source() {
    return [this] {
      std::lock_guard lock(mu_);
      ++reads_;
      read_.notify_all();
      return figures_;
    };
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable read_;
  Figures figures_;  // Guarded by mu_.
  int reads_ = 0;    // Guarded by mu_.
};

TEST(CollectTest, LinesShowTheFiguresAndTheirChanges) {
  LogCapture log;
  FakeFigures fake;
  stats collector(fake.Source());

  fake.Set({.inuse = 5'000'000,
            .allocs = 1234,
            .heapObjects = 567,
            .tasks = 3,
            .players = 2,
            .things = 89});
  collector.collect();
  collector.collect();
  fake.Set({.inuse = 4'999'000,
            .allocs = 1334,
            .heapObjects = 500,
            .tasks = 2,
            .players = 1,
            .things = 90});
  collector.collect();
  fake.Set(
      {.inuse = 1'000, .allocs = 1334, .heapObjects = 500, .tasks = 2, .players = 4, .things = 90});
  collector.collect();

  EXPECT_THAT(
      log.Messages(),
      ElementsAre(
          // The first line: every difference is the total.
          "U[   4Mb    +4Mb] A[    +1234] O[           567      +567] T[            89       "
          "+89] G[     3     +3] P 2/2",
          "U[   4Mb    +0b ] A[       +0] O[           567        +0] T[            89        "
          "+0] G[     3     +0] P 2/2",
          // Figures going down; the most players seen stays.
          "U[   4Mb -1000b ] A[     +100] O[           500       -67] T[            90        "
          "+1] G[     2     -1] P 1/2",
          "U[1000b     -4Mb] A[       +0] O[           500        +0] T[            90        "
          "+0] G[     2     +0] P 4/4"));
}

// Each test begins and ends with no collector running and the default settings.
class StartTest : public ::testing::Test {
 protected:
  StartTest() { config::ResetDefaults(); }
  ~StartTest() override {
    Stop();
    config::ResetDefaults();
  }

  static long statisticsLines(const LogCapture& log) {
    const std::vector<std::string> messages = log.Messages();
    return std::count_if(messages.begin(), messages.end(),
                         [](const std::string& m) { return m.starts_with("U["); });
  }

  LogCapture log_;
  FakeFigures fake_;
};

TEST_F(StartTest, RateZeroDisablesCollection) {
  config::Stats.Rate = 0s;
  Start(fake_.Source());
  EXPECT_THAT(log_.Messages(), ElementsAre("Stats collection disabled"));
  EXPECT_EQ(fake_.Reads(), 0);
}

TEST_F(StartTest, LogsTheFirstLineAtOnceThenOneEveryTick) {
  config::Stats.Rate = 1ms;
  fake_.Set({.tasks = 1});
  Start(fake_.Source());
  // The first line comes from the calling thread, before Start returns.
  ASSERT_THAT(log_.Messages(), Not(IsEmpty()));
  EXPECT_THAT(log_.Messages()[0], StartsWith("U["));
  EXPECT_THAT(log_.Messages(), Contains("Stats collection started, frequency: 1ms"));

  ASSERT_TRUE(fake_.WaitForReads(4));
  Stop();
  const int reads = fake_.Reads();
  EXPECT_EQ(statisticsLines(log_), reads);
  // Later lines are differences against the previous one, kept by the collector thread.
  EXPECT_THAT(log_.Messages(), Contains(StartsWith("U[   0b     +0b ]")));
}

TEST_F(StartTest, NoTickWhenTheRateIsNegativeOrBeyondTheClock) {
  const struct Case {
    std::chrono::nanoseconds rate;
    std::string started;
  } cases[] = {
      {-1s, "Stats collection started, frequency: -1s"},
      {std::chrono::nanoseconds::max(),
       "Stats collection started, frequency: 2562047h47m16.854775807s"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    FakeFigures fake;
    config::Stats.Rate = c.rate;
    Start(fake.Source());
    // Room for a collector that mistakes the rate for "now" to log a burst of lines.
    std::this_thread::sleep_for(20ms);
    Stop();
    EXPECT_EQ(fake.Reads(), 1) << c.started;
    EXPECT_EQ(statisticsLines(log_), 1) << c.started;
    EXPECT_LOG(log_, c.started);
  }
}

TEST_F(StartTest, StopEndsALongWaitAtOnceAndAllowsANewStart) {
  config::Stats.Rate = 1h;
  Start(fake_.Source());
  Start(fake_.Source());  // already running: no second thread, no second first line
  EXPECT_EQ(fake_.Reads(), 1);
  const auto before = std::chrono::steady_clock::now();
  Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
  Stop();

  Start(fake_.Source());
  EXPECT_EQ(fake_.Reads(), 2);
}

TEST(ProcessFiguresTest, CountsThreadsPlayersAndThings) {
  LogCapture log;
  const Figures before = ProcessFigures();
  EXPECT_GE(before.tasks, 1);

  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::thread extra([&] {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return done; });
  });
  const attr::ThingPtr thing = attr::Thing::New();
  Add(thing);
  const Figures during = ProcessFigures();
  Remove(thing);
  {
    std::lock_guard lock(mu);
    done = true;
  }
  cv.notify_all();
  extra.join();
  // Compared with the count after the join: a sanitizer runtime may start a thread of its
  // own with the first thread the test makes.
  const Figures after = ProcessFigures();

  EXPECT_EQ(during.tasks, after.tasks + 1);
  EXPECT_EQ(during.players, before.players + 1);
  EXPECT_EQ(during.things, before.things + 1);
  EXPECT_EQ(during.things, attr::internal::ThingCount());
}

}  // namespace
}  // namespace stats
