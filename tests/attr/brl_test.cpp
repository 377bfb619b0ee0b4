#include "attr/internal/brl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace attr::internal {
namespace {

TEST(BRLTest, ReleasedByAnotherThreadThanTheOneThatTookIt) {
  BRL brl;
  brl.Lock();
  std::thread other([&brl] { brl.Unlock(); });
  other.join();
  brl.Lock();  // would wait forever had the other thread's release not counted
  brl.Unlock();
}

// Many threads each take an overlapping random set of locks in ascending identifier order.
// Each lock guards a plain counter and an occupancy flag: a second holder would show up as a
// flag already set, a lost increment, or a data race under ThreadSanitizer; a wrong order
// would deadlock.
TEST(BRLTest, AscendingOrderGivesMutualExclusionWithoutDeadlock) {
  constexpr int threads = 8;
  constexpr int rounds = 2000;
  constexpr std::size_t locks = 12;
  struct Guarded {
    BRL brl;
    long count = 0;     // guarded by brl
    bool held = false;  // guarded by brl
  };
  std::vector<std::unique_ptr<Guarded>> guarded;
  for (std::size_t i = 0; i < locks; ++i) guarded.push_back(std::make_unique<Guarded>());
  // Shuffled, so that ascending identifier order is not simply the order of the vector.
  std::shuffle(guarded.begin(), guarded.end(), std::mt19937_64(7));

  std::atomic<int> overlaps{0};
  std::vector<std::array<long, locks>> taken(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::mt19937_64 random(static_cast<std::uint64_t>(t) + 1);
      taken[t].fill(0);
      for (int r = 0; r < rounds; ++r) {
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < locks; ++i) {
          if (random() % 3 == 0) chosen.push_back(i);
        }
        std::sort(chosen.begin(), chosen.end(), [&](std::size_t a, std::size_t b) {
          return guarded[a]->brl.LockID() < guarded[b]->brl.LockID();
        });
        for (std::size_t i : chosen) {
          guarded[i]->brl.Lock();
          if (guarded[i]->held) overlaps.fetch_add(1);
          guarded[i]->held = true;
        }
        for (std::size_t i : chosen) {
          ++guarded[i]->count;
          ++taken[t][i];
        }
        for (std::size_t i : chosen) {
          guarded[i]->held = false;
          guarded[i]->brl.Unlock();
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(overlaps.load(), 0);
  for (std::size_t i = 0; i < locks; ++i) {
    long expected = 0;
    for (int t = 0; t < threads; ++t) expected += taken[t][i];
    EXPECT_EQ(guarded[i]->count, expected) << "lock " << i;
  }
}

}  // namespace
}  // namespace attr::internal
