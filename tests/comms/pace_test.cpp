// The input pace: its schedule on a clock of the test's own, and a player who floods the
// server while another reads slowly in the same place.

#include "comms/pace.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "attr/player.h"
#include "cmd/state.h"
#include "comms/fixture.h"

namespace comms {
namespace {

using namespace fixture;
using Clock = InputPace::Clock;
using std::chrono::milliseconds;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(InputPaceTest, ABurstThenTheRateAndTheBurstBackAfterAPause) {
  const Clock::time_point t0{std::chrono::hours(1)};
  struct Case {
    std::int64_t rate, burst;
    std::vector<milliseconds> ready;  // when each line is ready, after t0
    std::vector<milliseconds> runs;   // when each may run
  } cases[] = {
      // Four lines at once: the burst of three runs, the fourth a tenth of a second later.
      {10, 3, {0ms, 0ms, 0ms, 0ms, 0ms}, {0ms, 0ms, 0ms, 100ms, 200ms}},
      // Lines slower than the rate never wait.
      {10, 1, {0ms, 100ms, 250ms, 400ms}, {0ms, 100ms, 250ms, 400ms}},
      // A burst of one: every line a whole interval after the last.
      {4, 1, {0ms, 10ms, 20ms}, {0ms, 250ms, 500ms}},
      // A burst below one counts as one.
      {4, -5, {0ms, 0ms}, {0ms, 250ms}},
      // After a pause as long as the burst's worth, the whole burst is there again.
      {10, 2, {0ms, 0ms, 0ms, 1000ms, 1000ms, 1000ms}, {0ms, 0ms, 100ms, 1000ms, 1000ms, 1100ms}},
      // No rate, no pace.
      {0, 40, {0ms, 0ms, 0ms}, {0ms, 0ms, 0ms}},
      {-1, 0, {5ms, 5ms}, {5ms, 5ms}},
  };
  for (const Case& c : cases) {
    InputPace pace(c.rate, c.burst);
    EXPECT_EQ(pace.Enabled(), c.rate > 0);
    for (std::size_t i = 0; i < c.ready.size(); ++i) {
      EXPECT_EQ(pace.Schedule(t0 + c.ready[i]), t0 + c.runs[i])
          << "rate " << c.rate << " burst " << c.burst << " line " << i;
    }
  }
}

using PaceTest = ServerTest;

// The numbers that follow each `lead` in `text`, in order.
std::vector<int> numbersAfter(const std::string& text, std::string_view lead) {
  std::vector<int> numbers;
  for (auto at = text.find(lead); at != std::string::npos; at = text.find(lead, at)) {
    at += lead.size();
    int n = 0;
    bool digits = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, digits = true) {
      n = n * 10 + (text[at] - '0');
    }
    if (digits) numbers.push_back(n);
  }
  return numbers;
}

TEST_F(PaceTest, AFlooderRunsAtTheRateAndASlowReaderMissesNothing) {
  constexpr std::int64_t rate = 20;
  constexpr std::int64_t burst = 40;
  config::Server.CommandRate = rate;
  config::Server.CommandBurst = burst;
  Start();
  auto victim = Enter("Vic");
  const auto floodStart = std::chrono::steady_clock::now();
  auto flooder = Enter("Flo");

  // The victim reads 4,000 bytes every tenth of a second: 40 kB/s.
  std::atomic<bool> flooding{true};
  std::string victimSaw;
  std::thread reader([&] {
    const int fd = victim->Fd();
    char chunk[4000];
    while (flooding.load()) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) victimSaw.append(chunk, static_cast<std::size_t>(n));
      if (n == 0) break;
      std::this_thread::sleep_for(100ms);
    }
  });

  // For ten seconds the flooder sends as fast as the connection takes lines, and reads its
  // own answers.
  const int fd = flooder->Fd();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string unsent;
  std::string answers;
  int said = 0;
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    while (unsent.size() < 4096) unsent += "say " + std::to_string(++said) + "\n";
    pollfd p{fd, POLLIN | POLLOUT, 0};
    ::poll(&p, 1, 10);
    if ((p.revents & POLLOUT) != 0) {
      const ssize_t n = ::send(fd, unsent.data(), unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) unsent.erase(0, static_cast<std::size_t>(n));
    }
    if ((p.revents & POLLIN) != 0) {
      char chunk[65536];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      ASSERT_NE(n, 0) << "the flooder was cut off";
      if (n > 0) answers.append(chunk, static_cast<std::size_t>(n));
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
  // The lines still waiting are thrown away with the connection.
  flooder->Reset();
  flooding.store(false);
  reader.join();

  // The victim is still there and reads on, at its own speed, to the flooder's leaving.
  ASSERT_TRUE(victim->ReadUntil("Flo gives a strangled cry")) << victim->Received();
  victimSaw += victim->Take();
  EXPECT_TRUE(victim->Ask("look", "The village green"));
  for (const std::string& m : log.Messages()) {
    EXPECT_THAT(m, Not(HasSubstr("[0] connection error"))) << "the victim was cut off";
  }

  const std::vector<int> ran = numbersAfter(answers, "You say: ");
  const std::vector<int> heard = numbersAfter(victimSaw, "Flo says: ");
  ASSERT_FALSE(heard.empty());
  // Every line that ran was heard, in order, none missing.
  for (std::size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], static_cast<int>(i) + 1);
  EXPECT_GE(heard.size(), ran.size());
  // No more lines ran than the burst and the rate allow since the flooder connected (its
  // log-in counts too); and the flood did run.
  EXPECT_LE(static_cast<double>(heard.size()), static_cast<double>(burst) + rate * seconds);
  EXPECT_GE(heard.size(), static_cast<std::size_t>(rate * 10 / 4));
  EXPECT_GT(said, static_cast<int>(heard.size()) * 10) << "the flood was no flood";
}

TEST_F(PaceTest, ALineWaitingForRoomWhenTheServerStopsNeverRuns) {
  // Bob reads nothing and each BLAB gives him 40 kB: once the kernel holds all it takes of
  // them, his next line waits for room in his output queue. No line may run once the stop has
  // begun.
  std::atomic<int> blabs{0};
  std::atomic<bool> stopping{false};
  std::atomic<int> lateRuns{0};
  harness::ScopedHandler blab({"BLAB"}, [&](cmd::state& s) {
    if (stopping.load()) lateRuns.fetch_add(1);
    attr::FindPlayer(*s.actor).Write(std::string(40'000, 'x'));
    blabs.fetch_add(1);
    s.ok = true;
  });
  ServerTuning options;
  options.stopGrace = 100ms;  // Bob's farewell cannot drain
  Start(std::move(options));
  auto bob = Enter("Bob", 2048);
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "blab\n";
  std::thread sender([&] { bob->Send(lines); });
  // Waiting: no BLAB has run for a second. Once the kernel holds all it takes, nothing can
  // make room while Bob reads nothing, so the wait lasts; until then BLABs follow each other
  // as fast as the machine runs them.
  int seen = -1;
  ASSERT_TRUE(Eventually([&] {
    const int now = blabs.load();
    if (now > 0 && now == seen) return true;
    seen = now;
    std::this_thread::sleep_for(1s);
    return false;
  }));
  ASSERT_LT(seen, 1000) << "every line ran: none waited";
  stopping.store(true);
  server->Stop();
  EXPECT_EQ(server->Wait().saved, 1U);
  EXPECT_EQ(lateRuns.load(), 0);
  bob->Reset();
  sender.join();
}

}  // namespace
}  // namespace comms
