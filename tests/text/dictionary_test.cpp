#include "text/dictionary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DictionaryTest, ContainsIgnoresCase) {
  const text::Dictionary d{"the", "Into", "\u00e9lan"};
  const struct {
    const char* word;
    bool want;
  } cases[] = {
      {"the", true},       {"THE", true},       {"tHe", true},   {"into", true},
      {"INTO", true},      {"them", false},     {"th", false},   {"", false},
      {"\u00c9LAN", true}, {"\u00e9lan", true}, {"elan", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.Contains(c.word), c.want) << c.word;
  }
}

TEST(DictionaryTest, AddExtends) {
  text::Dictionary d;
  EXPECT_FALSE(d.Contains("north"));
  d.Add("North");
  d.Add({"up", "DOWN"});
  EXPECT_TRUE(d.Contains("NORTH"));
  EXPECT_TRUE(d.Contains("Up"));
  EXPECT_TRUE(d.Contains("down"));
  d.Add("north");  // a duplicate is harmless
  EXPECT_TRUE(d.Contains("north"));
}

// Readers run while writers extend the set; every word a writer has added must be found
// from then on, and no word that was never added may appear.
TEST(DictionaryTest, ConcurrentAddAndContains) {
  text::Dictionary d{"base"};
  constexpr int writers = 4;
  constexpr int readers = 4;
  constexpr int wordsEach = 500;
  std::atomic<bool> failed{false};
  std::atomic<int> writersDone{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < wordsEach; ++i) {
        const std::string word = "w" + std::to_string(w) + "x" + std::to_string(i);
        if (i % 2 == 0) {
          d.Add(word);
        } else {
          d.Add({word, word + "b"});
        }
        if (!d.Contains(word)) failed = true;
      }
      ++writersDone;
    });
  }
  for (int r = 0; r < readers; ++r) {
    // A fixed number of lookups, yielding between them: readers that spin until the writers
    // are done could starve them of the lock for a minute on two processors.
    threads.emplace_back([&] {
      for (int n = 0; n < 2000 && writersDone.load() < writers; ++n) {
        if (!d.Contains("BASE") || d.Contains("never")) failed = true;
        d.Contains("W0X10");
        std::this_thread::yield();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(failed.load());
  for (int w = 0; w < writers; ++w) {
    for (int i = 0; i < wordsEach; ++i) {
      EXPECT_TRUE(d.Contains("W" + std::to_string(w) + "X" + std::to_string(i)));
    }
  }
}

}  // namespace
