/*
 * Checks the stop-word filter from both sides: which single words count, and that a list loses
 * those and keeps the rest as typed.
 */
#include "cmd/internal/stopwords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace cmd::internal {
namespace {

using ::testing::ElementsAre;

TEST(StopWordsTest, LeavesOutTheElevenWordsInAnyCase) {
  // The last word starts with the long s, U+017F, which Unicode folds to a plain s; lowering ASCII
  // letters alone would miss it.
  for (const std::string_view word : {"a", "an", "from", "in", "into", "of", "out", "some", "the",
                                      "to", "with", "THE", "Into", "ſome"}) {
    EXPECT_TRUE(IsStopWord(word)) << word;
  }
  for (const std::string_view word : {"", "look", "th", "them", "at", "on", "intoo"}) {
    EXPECT_FALSE(IsStopWord(word)) << word;
  }
}

TEST(StopWordsTest, RemoveKeepsOrderAndCase) {
  const std::vector<std::string_view> fields{"put", "The", "Red", "apple", "INTO", "a", "box"};
  EXPECT_THAT(RemoveStopWords(fields), ElementsAre("put", "Red", "apple", "box"));
  EXPECT_THAT(RemoveStopWords(std::vector<std::string_view>{"the", "an"}), ElementsAre());
}

}  // namespace
}  // namespace cmd::internal
