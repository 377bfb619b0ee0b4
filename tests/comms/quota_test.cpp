// The ring of recent connections and the per-address quota, on a clock the tests move.

#include "comms/quota.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "config/config.h"
#include "config/testing.h"
#include "support/log_capture.h"

namespace comms {

// What the tests see of a quota beyond its interface.
class QuotaPeer {
 public:
  // How many addresses it remembers.
  static std::size_t Entries(const quota& q) { return q.cache.size(); }
};

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t ns(std::chrono::nanoseconds d) {
  return d.count();
}

TEST(RingTest, Operations) {
  Ring r;
  EXPECT_TRUE(r.Empty());
  EXPECT_EQ(r.String(), "[]");
  EXPECT_EQ(r.First(), 0);
  EXPECT_EQ(r.Last(), 0);
  EXPECT_EQ(r.Shift(), 0);
  EXPECT_EQ(r.Pop(), 0);
  r.Unshift(3);
  r.Unshift(5);
  EXPECT_EQ(r.String(), "[5 3]");
  r.Push(1);
  EXPECT_EQ(r.String(), "[5 3 1]");
  EXPECT_EQ(r.First(), 5);
  EXPECT_EQ(r.Last(), 1);
  r.Unshift(7);
  EXPECT_TRUE(r.Full());
  EXPECT_EQ(r.Len(), 4U);
  EXPECT_EQ(Ring::Cap(), 4U);
  // A full ring makes room at the other end.
  r.Unshift(9);
  EXPECT_EQ(r.String(), "[9 7 5 3]");
  r.Push(2);
  EXPECT_EQ(r.String(), "[7 5 3 2]");
  r.FirstReplace(8);
  r.LastReplace(4);
  EXPECT_EQ(r.String(), "[8 5 3 4]");
  EXPECT_EQ(r.Shift(), 8);
  EXPECT_EQ(r.Pop(), 4);
  r.Shiftd();
  r.Popd();
  EXPECT_TRUE(r.Empty());
  // The counters wrap around without losing count.
  for (int i = 0; i < 1000; ++i) {
    r.Unshift(i);
    r.Popd();
  }
  EXPECT_TRUE(r.Empty());
  r.Push(1);
  EXPECT_EQ(r.String(), "[1]");
}

class QuotaTest : public ::testing::Test {
 protected:
  QuotaTest() { config::ResetDefaults(); }
  ~QuotaTest() override { config::ResetDefaults(); }

  quota make(std::chrono::nanoseconds window, std::chrono::nanoseconds timeout = {},
             std::chrono::nanoseconds stats = {}) {
    config::Quota.Window = window;
    config::Quota.Timeout = timeout;
    config::Quota.Stats = stats;
    return quota([this] { return now; });
  }
  void advance(std::chrono::nanoseconds d) { now += ns(d); }

  std::int64_t now = ns(std::chrono::hours(24 * 365 * 50));
  testing_support::LogCapture log;
};

TEST_F(QuotaTest, OffWithoutAWindow) {
  quota q = make(0s);
  EXPECT_FALSE(q.Enabled());
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(q.Quota("10.0.0.1"));
  EXPECT_EQ(QuotaPeer::Entries(q), 0U);
}

TEST_F(QuotaTest, FourInAWindowThenRefusedUntilQuietForAWindow) {
  quota q = make(1min);
  EXPECT_TRUE(q.Enabled());
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(q.Quota("10.0.0.1")) << i;
    advance(2500ms);
  }
  EXPECT_TRUE(q.Quota("10.0.0.1"));
  // Every refused attempt pushes the end out again.
  for (int i = 0; i < 10; ++i) {
    advance(30s);
    EXPECT_TRUE(q.Quota("10.0.0.1")) << i;
  }
  advance(1min + 1ns);
  EXPECT_FALSE(q.Quota("10.0.0.1"));
}

TEST_F(QuotaTest, WithATimeoutRefusalsLastThatLongHoweverOftenTried) {
  quota q = make(1min, 5min);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(q.Quota("10.0.0.1"));
    advance(1s);
  }
  EXPECT_TRUE(q.Quota("10.0.0.1"));
  for (int i = 0; i < 299; ++i) {
    advance(1s);
    EXPECT_TRUE(q.Quota("10.0.0.1")) << i;
  }
  advance(1s + 1ns);
  EXPECT_FALSE(q.Quota("10.0.0.1"));
}

TEST_F(QuotaTest, AddressesAreIndependent) {
  quota q = make(1min);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(q.Quota("10.0.0.1"));
  EXPECT_TRUE(q.Quota("10.0.0.1"));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(q.Quota("10.0.0.2"));
  EXPECT_FALSE(q.Quota("::1"));
  EXPECT_EQ(QuotaPeer::Entries(q), 3U);
}

TEST_F(QuotaTest, SweepForgetsExpiredAddressesAndSummarises) {
  quota q = make(1min, 0s, 1s);
  EXPECT_FALSE(q.Quota("old"));
  // Four live values and no refusal count as recent; a refused address as over quota.
  for (int i = 0; i < 4; ++i) {
    advance(1s);
    EXPECT_FALSE(q.Quota("recent"));
  }
  for (int i = 0; i < 4; ++i) {
    advance(1s);
    EXPECT_FALSE(q.Quota("refused"));
  }
  advance(1s);
  EXPECT_TRUE(q.Quota("refused"));
  advance(31s);
  EXPECT_TRUE(q.Quota("refused"));
  EXPECT_TRUE(log.Messages().empty());
  // "old" has expired; the next accepted connection finds the sweep due.
  advance(22s);
  EXPECT_FALSE(q.Quota("new"));
  EXPECT_LOG(log, "quota: 4 entries [1 evicted, 1 over quota, 2 recent]");
  EXPECT_EQ(QuotaPeer::Entries(q), 3U);
  // The next summary waits for the next sweep, two windows on.
  log.Clear();
  advance(1min);
  EXPECT_FALSE(q.Quota("new"));
  EXPECT_TRUE(log.Messages().empty());
  advance(1min + 1ns);
  EXPECT_FALSE(q.Quota("new"));
  EXPECT_LOG(log, "quota: 3 entries [2 evicted, 0 over quota, 1 recent]");
}

TEST_F(QuotaTest, NoSummaryWithoutStatsAndNoSweepWhenQuiet) {
  quota q = make(1min);
  EXPECT_FALSE(q.Quota("a"));
  advance(10min);
  EXPECT_EQ(QuotaPeer::Entries(q), 1U);  // nothing sweeps a quiet server
  EXPECT_FALSE(q.Quota("b"));
  EXPECT_EQ(QuotaPeer::Entries(q), 1U);
  EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
}  // namespace comms
