/*
 * Two tables pin down how text::List joins items into a phrase and how text::TitleFirst changes
 * the first character of a string.
 */
#include "text/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/util.h"

namespace {

// An empty item still keeps its place between the separators, so "north", "", "up", "down" gives
// "north, , up and down".
TEST(ListTest, JoinsForASentence) {
  const struct {
    std::vector<std::string> items;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{"a sword"}, "a sword"},
      {{"a", "b"}, "a and b"},
      {{"a", "b", "c"}, "a, b and c"},
      {{"north", "", "up", "down"}, "north, , up and down"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::List(c.items), c.want);
  }
}

// A first byte that is not valid UTF-8 is left as it stands.
TEST(TitleFirstTest, MapsOnlyTheFirstCharacter) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {"the rat", "The rat"},
      {"The rat", "The rat"},
      {"1 rat", "1 rat"},
      {"\u00e9lan vital", "\u00c9lan vital"},
      // Title case, not upper case: the digraph dz with caron becomes U+01C5, not U+01C4.
      {"\u01c6emal", "\u01c5emal"},
      {"\xff rat", "\xff rat"},
      {"a", "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::TitleFirst(c.in), c.want) << c.in;
  }
}

}  // namespace
