/*
 * Checks the prefix built for each format, the caller's location and line ending on a logged line,
 * whole lines under many threads, and lines held back by a Deferred. Apart from the prefix test,
 * the tests install a LogCapture first and then read back either full lines or bare messages.
 */
#include "log/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "log/connection.h"
#include "support/log_capture.h"

namespace logging {
namespace {

using testing_support::LogCapture;

class LogTest : public ::testing::Test {
 protected:
  // SetFormat outlasts the test that calls it, so the long format is put back here.
  ~LogTest() override { SetFormat(Format::Long); }
};

TEST_F(LogTest, Formats) {
  const Where here{"/some/dir/log_test.cpp", 42};
  // 2021-03-04 05:06:07.000089 UTC
  const std::int64_t at = 1614834367LL * 1'000'000 + 89;
  EXPECT_EQ(Prefix(Format::Long, at, here), "2021/03/04 05:06:07.000089 log_test.cpp:42: ");
  // The short form drops both the microseconds and the source location.
  EXPECT_EQ(Prefix(Format::Short, at, here), "2021/03/04 05:06:07 ");
}

TEST_F(LogTest, LinesCarryTheCallersLocationAndEndInALineFeed) {
  LogCapture log;
  SetFormat(Format::Long);
  Printf("one {}", 1);
  // Must stay directly below the logging call, as it works out that call's line number.
  const int line = __LINE__ - 1;
  NewConn(7)("two {}", "x");
  const int connLine = __LINE__ - 1;
  Printf("three\n");
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], ::testing::EndsWith(fmt::format(" log_test.cpp:{}: one 1\n", line)));
  EXPECT_THAT(lines[1],
              ::testing::EndsWith(fmt::format(" log_test.cpp:{}: [7] two x\n", connLine)));
  EXPECT_THAT(lines[2], ::testing::EndsWith(": three\n"));  // no second line feed
  EXPECT_THAT(log.Messages(), ::testing::ElementsAre("one 1", "[7] two x", "three"));
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleave) {
  LogCapture log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) NewConn(static_cast<std::uint64_t>(t))("message {}", i);
    });
  }
  for (auto& thread : threads) thread.join();
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 8u * 200u);
  for (const auto& m : messages) {
    // The whole message must match, so a piece of another thread's line would fail it. Thread
    // numbers run from 0 to 7, hence one digit.
    EXPECT_THAT(m, ::testing::MatchesRegex("\\[[0-7]\\] message [0-9]+"));
  }
}

TEST_F(LogTest, DeferredLinesGoOutLaterInTheOrderChosen) {
  LogCapture log;
  std::vector<std::vector<Line>> kept(2);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kept.size(); ++t) {
    threads.emplace_back([t, &kept] {
      Deferred deferred;
      Printf("first of {}", t);
      {
        Deferred inner;  // ends first: its lines join the outer one's
        Printf("second of {}", t);
      }
      // Takes the lines kept so far but leaves the Deferred active, so the next line is still held
      // back.
      kept[t] = deferred.Take();
      Printf("left in {}", t);  // goes out when the Deferred ends
    });
  }
  for (auto& thread : threads) thread.join();
  // Counts down, so thread 1's lines go out before thread 0's.
  for (std::size_t t = kept.size(); t > 0; --t) {
    for (const Line& line : kept[t - 1]) Write(line);
  }
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(messages.end() - 4, messages.end()),
              ::testing::ElementsAre("first of 1", "second of 1", "first of 0", "second of 0"));
  // Both threads were joined before the kept lines were written, so these two come first, but in
  // either order.
  EXPECT_THAT(std::vector<std::string>(messages.begin(), messages.begin() + 2),
              ::testing::UnorderedElementsAre("left in 0", "left in 1"));
}

}  // namespace
}  // namespace logging
