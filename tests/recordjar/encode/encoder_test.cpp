/*
 * Compares what the encoders write with exact expected text. The cases cover unit choice and
 * rounding for durations, white space and stray bytes in keywords, and the layout of lists.
 * Keyword lists and keyed entries are written in sorted order while string lists keep theirs, so
 * each input has one fixed text. An empty key removes its entry, but an empty value leaves the key
 * standing alone.
 */
#include "recordjar/encode/encoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace recordjar::encode {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// The lowest value lies one nanosecond further from zero than the highest, so its sign can't be
// flipped in the same type.
constexpr nanoseconds maxDuration = nanoseconds::max();
constexpr nanoseconds minDuration = nanoseconds::min();

// This form is exact. Below one second a single unit is chosen by size, so 1500ns is "1.5µs". From
// one second up, the units below the largest are written even when zero: 2h gives "2h0m0s".
TEST(DurationText, MatchesTheTextFormOfEveryRange) {
  const struct {
    nanoseconds d;
    std::string_view text;
  } cases[] = {
      {0ns, "0s"},
      {1ns, "1ns"},
      {999ns, "999ns"},
      {1us, "1\u00b5s"},
      {1500ns, "1.5\u00b5s"},
      {1ms, "1ms"},
      {1'000'001ns, "1.000001ms"},
      {250ms, "250ms"},
      {1s, "1s"},
      {1500ms, "1.5s"},
      {10s, "10s"},
      {90s, "1m30s"},
      {10min, "10m0s"},
      {2h, "2h0m0s"},
      {1h + 1ns, "1h0m0.000000001s"},
      {-1min, "-1m0s"},
      {-1500ns, "-1.5\u00b5s"},
      {maxDuration, "2562047h47m16.854775807s"},
      {minDuration, "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DurationText(c.d), c.text) << c.d.count() << "ns";
  }
}

// Unlike DurationText, zero units are left out, so 3601s is "1h1s" and not "1h0m1s". A value that
// rounds to zero still needs some text and becomes "0s".
TEST(Duration, RoundsToSecondsAndDropsZeroUnits) {
  const struct {
    nanoseconds d;
    std::string_view text;
  } cases[] = {
      {0ns, "0s"},
      {3600s, "1h"},
      {3601s, "1h1s"},
      {61s, "1m1s"},
      {1h + 30s, "1h30s"},
      {1h + 30min, "1h30m"},
      {2min, "2m"},
      {10h + 5s, "10h5s"},
      {-3600s, "-1h"},
      // Halves round away from zero, in both directions.
      {1500ms, "2s"},
      {1499ms, "1s"},
      {400ms, "0s"},
      {500ms, "1s"},
      {-500ms, "-1s"},
      {-1500ms, "-2s"},
      {2500ms, "3s"},
      // Rounding away from zero would overflow here: the result is still whole seconds.
      {maxDuration, "2562047h47m16s"},
      {minDuration, "-2562047h47m16s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Duration(c.d), c.text) << c.d.count() << "ns";
  }
}

TEST(Keyword, DropsWhiteSpaceAndUpperCases) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"fire place", "FIREPLACE"},
      {"\u00a0tavern\u3000door\u2028", "TAVERNDOOR"},
      {"caf\u00e9 \u0436", "CAF\u00c9\u0416"},
      {"a-b_c\u2192d", "A-B_C\u2192D"},
      // Broken UTF-8 passes through unchanged.
      {"ab\xff\xc3 x\x80", "AB\xff\xc3X\x80"},
      // Stray bytes brought together by dropping the white space between them read as
      // the character they now form.
      {"\xc3 \xa9", "\u00c9"},
      {"\xc2 \x85x", "X"},  // they form U+0085, itself white space
      {"\xe2 \x80 \x80", ""},
  };
  // In the last case the joined bytes form U+2000, a space, so nothing remains. The second call
  // must change nothing, which holds only if characters formed by joining are themselves dropped
  // or upper-cased.
  for (const auto& c : cases) {
    const std::string k = Keyword(c.in);
    EXPECT_EQ(k, c.out) << c.in;
    EXPECT_EQ(Keyword(k), k) << c.in;
  }
}

// Blank keywords are skipped, and "b" and "B" count as one after upper-casing.
TEST(KeywordList, SortsDistinctKeywords) {
  EXPECT_EQ(KeywordList({"b", "a", "B", "", " \t", "fire place"}), "A B FIREPLACE");
  EXPECT_EQ(KeywordList({}), "");
}

// The space as a key is empty once normalised, so its value goes with it. A blank value such as "
// \t" counts as empty, and "W" is written without a separator. The exclamation mark sorts before
// the letters in byte order.
TEST(PairList, SortsItemsAndLeavesOutEmptyValuesAndKeys) {
  const std::map<std::string, std::string> pairs = {{"se", "l4"}, {"e", "L3"},   {"!x", "y"},
                                                    {"z", ""},    {" ", "lost"}, {"w", " \t"}};
  EXPECT_EQ(PairList(pairs, arrow), "!X\u2192Y E\u2192L3 SE\u2192L4 W Z");
  EXPECT_EQ(PairList(pairs, U'|'), "!X|Y E|L3 SE|L4 W Z");
}

// Each entry after the first starts on a new line with a colon, the character that the decoder
// splits at.
TEST(StringList, TrimsAndPutsEachEntryOnItsOwnLine) {
  EXPECT_EQ(StringList({" one ", "two words", "three\n"}), "one\n: two words\n: three");
  EXPECT_EQ(StringList({"only"}), "only");
  EXPECT_EQ(StringList({}), "");
}

// Only keys are upper-cased; texts are trimmed but keep their case and their own arrows.
TEST(KeyedStringList, SortsEntriesAndLeavesOutEmptyTextsAndKeys) {
  const std::map<std::string, std::string> pairs = {
      {"b", "  It is closed. "}, {"a", "x\u2192y"}, {"c", " \n"}, {" ", "lost"}};
  EXPECT_EQ(KeyedStringList(pairs, arrow), "A\u2192x\u2192y\n: B\u2192It is closed.\n: C");
}

// Stripping stops at the first line feed met from either end, and that line feed stays. So "
// \t\ntext\n\t " becomes "\ntext\n", while blanks on the inner side of a line feed are kept. Stray
// bytes are not white space and stop it as well.
TEST(Bytes, StripsWhiteSpaceUpToALineFeedOnEachSide) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"  text  ", "text"},
      {" \t\ntext\n\t ", "\ntext\n"},
      {"\n  text \n", "\n  text \n"},
      {"\u00a0\u3000text\u2003", "text"},
      {"\xff \xc2", "\xff \xc2"},
      {" \t ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Bytes(c.in), c.out) << c.in;
}

TEST(DateTime, WritesRfc1123InUtc) {
  using namespace std::chrono;
  // The second is found by rounding down, not to the nearest, so 42.999s is still 42. Cutting
  // towards zero would instead put the moment 500ms before the epoch in 1970.
  const sys_days day = 2026y / December / 22;
  EXPECT_EQ(DateTime(day + 4h + 34min + 42s), "Tue, 22 Dec 2026 04:34:42 +0000");
  EXPECT_EQ(DateTime(day + 4h + 34min + 42s + 999ms), "Tue, 22 Dec 2026 04:34:42 +0000");
  EXPECT_EQ(DateTime(sys_days{1970y / January / 1}), "Thu, 01 Jan 1970 00:00:00 +0000");
  // A fraction before the epoch still belongs to the second it is in.
  EXPECT_EQ(DateTime(sys_days{1970y / January / 1} - 500ms), "Wed, 31 Dec 1969 23:59:59 +0000");
}

}  // namespace
}  // namespace recordjar::encode
