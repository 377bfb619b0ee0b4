/*
 * Feeds field text to the decoders and compares the typed results, then sends decoded values
 * through the encoders and back. Most tests walk a table of inputs and make a new LogCapture for
 * each case, so a result and the number of messages it caused are checked together. A refused
 * value still yields a result: a fixed default, a limit of the range or the current time. Tests
 * that depend on the time zone run in a fixture that sets TZ for the whole process and puts it
 * back afterwards.
 */
#include "recordjar/decode/decoder.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

#include "recordjar/encode/encoder.h"
#include "support/log_capture.h"

namespace recordjar::decode {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::UnorderedElementsAre;
using testing_support::LogCapture;

// Integer returns one of these two limits when a well-formed number lies beyond the signed 64-bit
// range.
constexpr std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minInt = std::numeric_limits<std::int64_t>::min();

// The bar goes in only once out holds text, so an empty first element adds nothing to the result.
// Order is kept, which lets the caller check sorting as well as content.
std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += (out.empty() ? "" : "|") + s;
  return out;
}

// A std::map iterates in key order, so the text is the same however the pairs were found. A key
// with an empty value still shows its equals sign: the field "A B" becomes "A= B=".
std::string joined(const std::map<std::string, std::string>& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) out += (out.empty() ? "" : " ") + k + "=" + v;
  return out;
}

// ---------------------------------------------------------------------------------------

enum class Codec { Keyword, KeywordList, PairList, StringList, Boolean, Duration, Integer };

// Turns each decoder's result into text, so that one table can hold cases for decoders with
// different return types. Durations are cast to whole seconds, which would cut off a fraction if
// there were one.
std::string decodeAsText(Codec codec, std::string_view field) {
  switch (codec) {
    case Codec::Keyword:
      return Keyword(field);
    case Codec::KeywordList:
      return joined(KeywordList(field));
    case Codec::PairList:
      return joined(PairList(field));
    case Codec::StringList:
      return joined(StringList(field));
    case Codec::Boolean:
      return Boolean(field) ? "true" : "false";
    case Codec::Duration:
      return fmt::format("{}s",
                         std::chrono::duration_cast<std::chrono::seconds>(Duration(field)).count());
    case Codec::Integer:
      return fmt::format("{}", Integer(field));
  }
  // Each enumerator returns inside the switch. This line covers a Codec value outside the list,
  // where running off the end of the function would be undefined behaviour.
  return {};
}

// A key without a separator gets an empty value, while a separator without a key drops the item,
// so "→X" decodes to no pairs. The logs flag tells a default that was asked for from one that
// replaced a bad value: an empty Boolean is true in silence, but "yes" is false with a message.
TEST(Decoders, WorkedExamples) {
  const struct {
    Codec codec;
    std::string_view field;
    std::string_view result;
    bool logs;
  } cases[] = {
      {Codec::Keyword, "  Tavern  Door ", "TAVERNDOOR", false},
      {Codec::KeywordList, "b a B", "A|B", false},
      {Codec::PairList, "\u2192X", "", false},
      {Codec::PairList, "A-B\u2192C", "A-B=C", false},
      {Codec::PairList, "A B", "A= B=", false},
      {Codec::PairList, "E\u2192L3 se\u2192l4 !X\u2192Y Z", "!X=Y E=L3 SE=L4 Z=", false},
      {Codec::StringList, "one : : two", "one|two", false},
      {Codec::Boolean, "", "true", false},
      {Codec::Boolean, "yes", "false", true},
      {Codec::Duration, "5 Min", "0s", true},
      {Codec::Duration, "1H30M", "5400s", false},
      {Codec::Integer, "10 20", "0", true},
  };
  for (const auto& c : cases) {
    // Made inside the loop so that the count below covers one case and not those before it.
    LogCapture log;
    EXPECT_EQ(decodeAsText(c.codec, c.field), c.result) << c.field;
    EXPECT_EQ(log.Messages().size(), c.logs ? 1u : 0u) << c.field;
  }
}

// The message quotes the value with escapes, so a line feed in the field appears as a backslash
// and an n and the message stays on one line. Boolean trims before quoting, which is why " yes\t"
// is reported as "yes". For an Integer out of range the default named is the nearer limit, not 0.
TEST(Decoders, LogInvalidValuesExactly) {
  const struct {
    Codec codec;
    std::string_view field;
    std::string_view message;
  } cases[] = {
      {Codec::Duration, "5 Min", R"(Duration field has invalid value "5 Min", using default: 0s)"},
      {Codec::Duration, "1x\n\"",
       R"(Duration field has invalid value "1x\n\"", using default: 0s)"},
      {Codec::Boolean, " yes\t", R"(Boolean field has invalid value "yes", using default: false)"},
      {Codec::Integer, "10 20", R"(Integer field has invalid value "10 20", using default: 0)"},
      {Codec::Integer, "9223372036854775808",
       R"(Integer field has invalid value "9223372036854775808", using default: 9223372036854775807)"},
      {Codec::Integer, "-9223372036854775809",
       R"(Integer field has invalid value "-9223372036854775809", using default: -9223372036854775808)"},
  };
  // The decoded value is ignored here. ElementsAre with a single element also fails if a second
  // message was logged.
  for (const auto& c : cases) {
    LogCapture log;
    decodeAsText(c.codec, c.field);
    EXPECT_THAT(log.Messages(), ElementsAre(std::string(c.message)));
  }
}

// ---------------------------------------------------------------------------------------

TEST(Keyword, PassesBrokenUtf8Through) {
  // Bytes that form no character are kept in place, while the white space around them goes and the
  // letters become upper case. The expected text is split in two literals because a hex escape
  // takes in every hex digit after it, and A, B and C are hex digits.
  EXPECT_EQ(Keyword("\xff\xfe abc\x80 \xc3"),
            "\xff\xfe"
            "ABC\x80\xc3");
}

// Upper-casing comes before duplicates are removed, so "fire" and "fire" or "place" and "Place"
// leave one entry each. The ideographic space U+3000 and the no-break space U+00A0 split words
// just as a tab does. A lone 0xFF byte is a keyword of its own.
TEST(KeywordList, SplitsAtAnyWhiteSpace) {
  EXPECT_THAT(KeywordList(" fire\u3000place\t\nfire \u00a0Place "), ElementsAre("FIRE", "PLACE"));
  EXPECT_THAT(KeywordList(" \t "), IsEmpty());
  EXPECT_THAT(KeywordList("\u00e9 \xff"), ElementsAre("\xc3\x89", "\xff"));
}

// Later separators stay in the value, so "a→b→c" gives A with "B→C". Keys are compared after
// upper-casing, and the first one wins: "a→b A→c" keeps B.
TEST(PairList, TakesTheFirstSeparatorAndTheFirstOfRepeatedKeys) {
  EXPECT_THAT(PairList("a\u2192b\u2192c"), UnorderedElementsAre(Pair("A", "B\u2192C")));
  EXPECT_THAT(PairList("a\u2192b A\u2192c"), UnorderedElementsAre(Pair("A", "B")));
  EXPECT_THAT(PairList("x|y"), UnorderedElementsAre(Pair("X", "Y")));
  // A leading exclamation mark belongs to the key, although it counts as a separator elsewhere. In
  // "!!→y" the first mark is the key and the second one separates, which leaves "→Y" as the value.
  // Here that pair loses to the earlier "!→x".
  EXPECT_THAT(PairList("!\u2192x !!\u2192y"), UnorderedElementsAre(Pair("!", "X")));
  EXPECT_THAT(PairList("!!\u2192y"), UnorderedElementsAre(Pair("!", "\u2192Y")));
  EXPECT_THAT(PairList("!"), UnorderedElementsAre(Pair("!", "")));
  EXPECT_THAT(PairList("  n\u2192l1\u3000\t s\u2192l2\n"),
              UnorderedElementsAre(Pair("N", "L1"), Pair("S", "L2")));
  // An arrow gets no such exception: at the start of an item it leaves the key empty, and the item
  // is dropped.
  EXPECT_THAT(PairList("\u2192x \u2192"), IsEmpty());
}

// Entries are trimmed at their ends but keep inner white space and their case. Blank entries
// between colons vanish, so " : :: " gives an empty list and not four empty strings. Unlike
// KeywordList, nothing is sorted.
TEST(StringList, SplitsAtColonsAndKeepsOrder) {
  EXPECT_THAT(StringList("  b a  :c:a"), ElementsAre("b a", "c", "a"));
  EXPECT_THAT(StringList(" : :: "), IsEmpty());
  EXPECT_THAT(StringList(""), IsEmpty());
}

// Keys are normalised like keywords, so "big door" and "BIG DOOR" are the same key and the first
// text stays. The text keeps its case and any further arrow. An entry with no key is dropped, and
// one with no separator, such as "c", has an empty text.
TEST(KeyedStringList, SplitsEntriesAtColonsAndKeysAtTheFirstSeparator) {
  EXPECT_THAT(
      KeyedStringList("big door\u2192It is closed. \n: b\u2192 x\u2192y : \u2192no key"
                      " : BIG DOOR\u2192again : c"),
      UnorderedElementsAre(Pair("BIGDOOR", "It is closed."), Pair("B", "x\u2192y"), Pair("C", "")));
}

TEST(IsSeparator, IsAnythingButLettersDigitsWhiteSpaceHyphenAndUnderscore) {
  // Letters and digits of any script count, not just ASCII ones: the list includes Cyrillic,
  // Chinese and an Arabic-Indic digit.
  for (const char32_t c : {U'a', U'Z', U'\u00e9', U'\u0436', U'\u4e2d', U'7', U'\u0663', U' ',
                           U'\t', U'\n', U'\u3000', U'\u00a0', U'-', U'_'}) {
    EXPECT_FALSE(IsSeparator(c)) << static_cast<unsigned>(c);
  }
  // U+0301 is a combining accent, which is neither letter nor digit, so an accent written as a
  // separate character separates.
  for (const char32_t c :
       {U'\u2192', U'|', U'!', U':', U'.', U'=', U'\u20ac', U'\u0301', U'\U0001F600', U'\x01'}) {
    // The cast prints the code point as a number, since C++20 deletes the output of char32_t to
    // narrow streams.
    EXPECT_TRUE(IsSeparator(c)) << static_cast<unsigned>(c);
  }
}

// Offsets count bytes, not characters. In "日本€x" the two letters take three bytes each, so the
// euro sign is at 6 with size 3. Where nothing separates, the offset is the length of the data and
// the size is 0, so taking the text up to the offset still gives the whole key.
TEST(IndexSeparator, GivesByteOffsetAndLength) {
  const struct {
    std::string_view data;
    std::size_t at;
    std::size_t size;
  } cases[] = {
      {"", 0, 0},
      {"abc", 3, 0},
      {"ab|cd", 2, 1},
      {"ab\u2192cd", 2, 3},
      {"\u65e5\u672c\u20acx", 6, 3},
      {"a-b_c:d", 5, 1},
      {"a\U0001F600b", 1, 4},
      {"\xff\xe2\x86\u2192", 3, 3},  // broken UTF-8 is never a separator
  };
  for (const auto& c : cases) {
    EXPECT_EQ(indexSeparator(c.data), std::make_pair(c.at, c.size)) << c.data;
  }
}

// ---------------------------------------------------------------------------------------

TEST(Duration, AcceptsTheDurationGrammar) {
  // White space and case are ignored, units may repeat or come in any order, and a bare zero needs
  // no unit. The sum is rounded to whole seconds, with halves going away from zero: 2.5s gives 3
  // and -500ms gives -1, but 499ms gives 0. The micro sign U+00B5 and the Greek letter U+03BC are
  // both accepted; that case adds up to 1.000002999s, which rounds to 1.
  const struct {
    std::string_view field;
    std::int64_t seconds;
  } cases[] = {
      {"1h30m", 5400},
      {"90s", 90},
      {"1.5h", 5400},
      {"10 M", 600},
      {"0", 0},
      {"-0", 0},
      {"+5s", 5},
      {"-1m30s", -90},
      {"1h1h", 7200},
      {"1s1h", 3601},
      {".5s", 1},
      {"1.s", 1},
      {"1500ms", 2},
      {"2.5s", 3},
      {"499ms", 0},
      {"-1500ms", -2},
      {"-500ms", -1},
      {"1us 1\u00b5s 1\u03bcS 999999999ns", 1},
      {"0.000000000000000000000001h", 0},
      {"2562047h47m16s", 9223372036},
      // At the ends of the range rounding cannot go away from zero.
      {"2562047h47m16.854775807s", 9223372036},
      {"-9223372036854775808ns", -9223372036},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(Duration(c.field), std::chrono::seconds(c.seconds)) << c.field;
    EXPECT_THAT(log.Messages(), IsEmpty()) << c.field;
  }
}

TEST(Duration, RefusesAnythingElse) {
  // A sign is allowed once, at the front, so "1h-1m" fails. The negative limit reaches one
  // nanosecond further than the positive one, hence 9223372036854775808ns is refused without a
  // minus sign. Twice that number is 2 to the power 64, which would wrap to zero in 64-bit
  // arithmetic, so overflow has to be caught before the parts are added.
  for (const std::string_view field : {"",
                                       "  ",
                                       "5",
                                       "1.5",
                                       "5 Min",
                                       "h",
                                       ".s",
                                       "-",
                                       "1hm",
                                       "1h-1m",
                                       "--1s",
                                       "1e3s",
                                       "1,5s",
                                       "9223372036854775808ns",
                                       "2562048h",
                                       "9223372036854775807ns1ns",
                                       "9223372036854775808ns9223372036854775808ns",
                                       "-9223372036854775809ns",
                                       "1\xc2\xb5",
                                       "1\xffs"}) {
    LogCapture log;
    EXPECT_EQ(Duration(field), 0ns) << field;
    EXPECT_EQ(log.Messages().size(), 1u) << field;
  }
}

// ---------------------------------------------------------------------------------------

// Runs with a known local zone, so that abbreviations resolve the same everywhere.
class DateTimeTest : public testing::Test {
 protected:
  // Copies the old value before UseZone replaces it, because the pointer from getenv may no longer
  // be valid after setenv.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    UseZone("UTC0");
  }
  // Environment variables outlive the test, so a zone left behind would change the results of
  // later tests. A variable that was unset is removed again rather than set to an empty value.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // The last argument of setenv makes it replace an existing value. The C library keeps its own
  // zone data, so tzset must follow each change of TZ. The change affects the whole process, and a
  // test may call this again after SetUp to choose another zone.
  static void UseZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  // Holds no value if TZ was not set before the test.
  std::optional<std::string> saved_;
};

// Takes the time of day as UTC, so expected moments have to be written with the zone offset
// already removed.
std::chrono::sys_seconds at(std::chrono::year_month_day date, std::chrono::seconds time) {
  return std::chrono::sys_days{date} + time;
}

TEST_F(DateTimeTest, ParsesBothRfc1123Forms) {
  using namespace std::chrono;
  const auto jan2 = 2006y / January / 2;
  // The offset is subtracted to get UTC: 15:04:05 -0700 is 22:04:05, and 15:04:05 GMT+3 is
  // 12:04:05. Extra white space, letter case and a one-digit hour are tolerated, and a fraction of
  // a second is cut off. An abbreviation that the local zone does not know counts as offset zero
  // and causes no message.
  const struct {
    std::string_view field;
    sys_seconds moment;
  } cases[] = {
      {"Mon, 02 Jan 2006 15:04:05 -0700", at(jan2, 22h + 4min + 5s)},
      {"Mon, 02 Jan 2006 15:04:05 +0130", at(jan2, 13h + 34min + 5s)},
      {" \tTue, 22 Dec 2026 04:34:42 +0000\n", at(2026y / December / 22, 4h + 34min + 42s)},
      {"mon, 02 JAN 2006 15:04:05 +0000", at(jan2, 15h + 4min + 5s)},
      {"Mon,  02  Jan 2006   15:04:05  +0000", at(jan2, 15h + 4min + 5s)},
      {"Mon, 02 Jan 2006 15:04:05.999 +0000", at(jan2, 15h + 4min + 5s)},
      {"Mon, 02 Jan 2006 5:04:05 +0000", at(jan2, 5h + 4min + 5s)},
      {"Fri, 29 Feb 2008 23:59:59 +0000", at(2008y / February / 29, 23h + 59min + 59s)},
      {"Sun, 02 Jan 2006 15:04:05 +0000", at(jan2, 15h + 4min + 5s)},  // weekday not checked
      {"Mon, 02 Jan 2006 15:04:05 UTC", at(jan2, 15h + 4min + 5s)},
      {"Mon, 02 Jan 2006 15:04:05 GMT", at(jan2, 15h + 4min + 5s)},
      {"Mon, 02 Jan 2006 15:04:05 GMT+3", at(jan2, 12h + 4min + 5s)},
      {"Mon, 02 Jan 2006 15:04:05 MST", at(jan2, 15h + 4min + 5s)},  // not local: offset zero
      {"Mon, 02 Jan 2006 15:04:05 CEST", at(jan2, 15h + 4min + 5s)},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(DateTime(c.field), c.moment) << c.field;
    EXPECT_THAT(log.Messages(), IsEmpty()) << c.field;
  }
}

TEST_F(DateTimeTest, LocalZoneAbbreviationsTakeTheirOffset) {
  using namespace std::chrono;
  // In this POSIX form the offset counts hours west of UTC, so EST is UTC-5 and EDT, one hour
  // ahead of it, is UTC-4. Daylight time runs from the second Sunday in March to the first Sunday
  // in November. Thus 15:04:05 EST is 20:04:05 UTC and 12:00 EDT is 16:00, while MST stays foreign
  // to the zone and gets offset zero.
  UseZone("EST5EDT,M3.2.0,M11.1.0");
  EXPECT_EQ(DateTime("Mon, 02 Jan 2006 15:04:05 EST"), at(2006y / January / 2, 20h + 4min + 5s));
  EXPECT_EQ(DateTime("Sat, 01 Jul 2006 12:00:00 EDT"), at(2006y / July / 1, 16h));
  EXPECT_EQ(DateTime("Sat, 01 Jul 2006 12:00:00 MST"), at(2006y / July / 1, 12h));
}

TEST_F(DateTimeTest, RefusesNearMisses) {
  using namespace std::chrono;
  // Each entry differs from an accepted form in one place or so: a one-digit day, a date that is
  // not in the calendar, an offset out of range, text left over at the end. Unlike the hour, the
  // day and the minute need two digits.
  for (const std::string_view field : {
           "Mon, 2 Jan 2006 15:04:05 +0000",
           "Mon, 31 Feb 2006 15:04:05 +0000",
           "Mon, 29 Feb 2006 15:04:05 +0000",
           "Mon, 00 Jan 2006 15:04:05 +0000",
           "Mon, 02 January 2006 15:04:05 +0000",
           "Monday, 02 Jan 2006 15:04:05 +0000",
           "Mon 02 Jan 2006 15:04:05 +0000",
           "Mon, 02 Jan 06 15:04:05 +0000",
           "Mon, 02 Jan 2006 15:4:05 +0000",
           "Mon, 02 Jan 2006 24:00:00 +0000",
           "Mon, 02 Jan 2006 15:60:00 +0000",
           "Mon, 02 Jan 2006 15:04:60 +0000",
           "Mon, 02 Jan 2006 15:04:05",
           "Mon, 02 Jan 2006 15:04:05 +00:00",
           "Mon, 02 Jan 2006 15:04:05 0000",
           "Mon, 02 Jan 2006 15:04:05 +2500",
           "Mon, 02 Jan 2006 15:04:05 +0000 extra",
           "Mon, 02 Jan 2006 15:04:05 Mst",
           "Mon, 02 Jan 2006 15:04:05 ABCD",
           "Mon, 02 Jan 2006 15:04:05 UTCX",
           "Mon, 02 Jan 2006 15:04:05 GMT+24",
           "2006-01-02T15:04:05Z",
           // Beyond what a system_clock time point holds.
           "Fri, 31 Dec 9999 23:59:59 +0000",
           "Mon, 01 Jan 1000 00:00:00 +0000",
       }) {
    LogCapture log;
    // DateTime returns whole seconds, so the lower bound is floored too. With the clock at 10.7s
    // the result may be 10s, which would be below an unrounded bound.
    const auto before = floor<seconds>(system_clock::now());
    const auto t = DateTime(field);
    EXPECT_GE(t, before) << field;
    EXPECT_LE(t, system_clock::now()) << field;
    EXPECT_EQ(log.Messages().size(), 1u) << field;
  }
}

// The default is the clock reading itself, so the expected message can't be a constant. It is
// built from the returned value and not from a second reading, which might already be in the next
// second.
TEST_F(DateTimeTest, EmptyGivesTheCurrentTimeAndLogsIt) {
  using namespace std::chrono;
  LogCapture log;
  const auto before = floor<seconds>(system_clock::now());
  const sys_seconds t = DateTime("");
  EXPECT_GE(t, before);
  EXPECT_LE(t, system_clock::now());
  // Flooring to days leaves a remainder from 0 up to 24 hours, which hh_mm_ss splits into the
  // fields of the message.
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> time(t - day);
  EXPECT_LOG(log, fmt::format("DateTime field has invalid value \"\", using default: "
                              "{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000 UTC",
                              static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                              static_cast<unsigned>(ymd.day()), time.hours().count(),
                              time.minutes().count(), time.seconds().count()));
  EXPECT_EQ(log.Messages().size(), 1u);
}

// ---------------------------------------------------------------------------------------

TEST(Boolean, AcceptsTheBooleanWords) {
  // The words are accepted in lower case, upper case and with a capital first letter, so "tRUE" is
  // refused. Blank text is true without a message, but an unknown word is false with one. The
  // whole word must match: "truee" does not pass.
  const struct {
    std::string_view field;
    bool value;
    bool logs;
  } cases[] = {
      {"", true, false},       {" \t", true, false},    {"1", true, false},
      {"t", true, false},      {"T", true, false},      {"TRUE", true, false},
      {"true", true, false},   {"True", true, false},   {" true\n", true, false},
      {"0", false, false},     {"f", false, false},     {"F", false, false},
      {"FALSE", false, false}, {"false", false, false}, {"False", false, false},
      {"yes", false, true},    {"tRUE", false, true},   {"2", false, true},
      {"truee", false, true},  {"on", false, true},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(Boolean(c.field), c.value) << c.field;
    EXPECT_EQ(log.Messages().size(), c.logs ? 1u : 0u) << c.field;
  }
}

// White space is not trimmed here, so " 5" is malformed and gives 0, unlike a Boolean with blanks
// around it. Leading zeros do not mean octal: "007" is 7. The lowest value has no positive
// counterpart in 64 bits, so it can't be reached by parsing the digits as a signed number and
// negating. The last case overflows before its x is reached, so the syntax must be checked to the
// end before a limit is chosen.
TEST(Integer, ParsesSignedDecimalsOnly) {
  const struct {
    std::string_view field;
    std::int64_t value;
    bool logs;
  } cases[] = {
      {"0", 0, false},
      {"42", 42, false},
      {"+5", 5, false},
      {"-0", 0, false},
      {"-17", -17, false},
      {"007", 7, false},
      {"9223372036854775807", maxInt, false},
      {"-9223372036854775808", minInt, false},
      {"", 0, true},
      {"10 20", 0, true},
      {" 5", 0, true},
      {"5 ", 0, true},
      {"+", 0, true},
      {"-", 0, true},
      {"+-5", 0, true},
      {"1_000", 0, true},
      {"0x10", 0, true},
      {"\u0661\u0662", 0, true},
      {"9223372036854775808", maxInt, true},
      {"99999999999999999999999", maxInt, true},
      {"-9223372036854775809", minInt, true},
      {"99999999999999999999x", 0, true},  // malformed, whatever its size
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(Integer(c.field), c.value) << c.field;
    EXPECT_EQ(log.Messages().size(), c.logs ? 1u : 0u) << c.field;
  }
}

// ---------------------------------------------------------------------------------------
// What is written must read back as itself.

TEST(RoundTrip, EveryShapeReadsBackAsWritten) {
  // The result is compared with the first decoding and not with s, since dropped white space can't
  // come back. In the last string the stray bytes join into an arrow, and that keyword must
  // survive too.
  for (const std::string_view s : {"fire place", "\xc3 \xa9", "\xff a\x80", "\xe2 \x86 \x92x"}) {
    const std::string k = Keyword(s);
    EXPECT_EQ(Keyword(encode::Keyword(k)), k) << s;
  }

  // "fire place" is one element, so the encoder has to remove its space, or reading would split it
  // in two. "b" and "B" merge into one entry.
  EXPECT_THAT(KeywordList(encode::KeywordList({"b", "fire place", "a", "B", "\xc3"})),
              ElementsAre("A", "B", "FIREPLACE", "\xc3"));

  // Keys and values are already upper case, because decoding would change them otherwise. The pair
  // of two exclamation marks is written as "!→!", where the first is the key and the last the
  // value.
  const std::map<std::string, std::string> pairs = {
      {"E", "L3"}, {"!X", "Y"}, {"Z", ""}, {"A-B", "C\u2192D"}, {"!", "!"}};
  EXPECT_EQ(PairList(encode::PairList(pairs, encode::arrow)), pairs);
  EXPECT_EQ(PairList(encode::PairList(pairs, U'|')), pairs);

  // No entry contains a colon, which would split it on reading.
  const std::vector<std::string> strings = {"one", "two words", "\u2192 three"};
  EXPECT_EQ(StringList(encode::StringList(strings)), strings);

  const std::map<std::string, std::string> texts = {
      {"A", "It is \u2192 closed."}, {"B", ""}, {"BIGDOOR", "\xc3"}};
  EXPECT_EQ(KeyedStringList(encode::KeyedStringList(texts, encode::arrow)), texts);

  // The blanks outside the line feeds are lost in encoding, so the expected value is the stripped
  // text and not the input.
  EXPECT_EQ(Bytes(encode::Bytes(" \n  text \n ")), "\n  text \n");
}

TEST(RoundTrip, KeyedStringListNeverKeepsAKeyItCannotWriteBack) {
  // The stray bytes join into "→" once the white space between them is dropped.
  const auto texts = KeyedStringList("\xe2 \x86 \x92x\u2192text : y\u2192ok");
  // The first key would become "→X". Written out, it would start with a separator and read back as
  // an empty key, so the entry is dropped on decoding and just Y is left.
  EXPECT_THAT(texts, UnorderedElementsAre(Pair("Y", "ok")));
  EXPECT_EQ(KeyedStringList(encode::KeyedStringList(texts, encode::arrow)), texts);
}

TEST(RoundTrip, DurationsReadBackAsWritten) {
  // Every value is in whole seconds, since encoding rounds. The two ends of the range have a
  // fraction, so they are rounded first, or the comparison would fail.
  for (const nanoseconds d :
       std::initializer_list<nanoseconds>{0s, 1s, 59s, 61s, 3600s, 3601s, 5400s, -90s, 1h + 30s,
                                          36h, encode::RoundToSeconds(nanoseconds::max()),
                                          encode::RoundToSeconds(nanoseconds::min())}) {
    LogCapture log;
    EXPECT_EQ(Duration(encode::Duration(d)), d) << encode::Duration(d);
    EXPECT_THAT(log.Messages(), IsEmpty());
  }
}

TEST_F(DateTimeTest, DateTimesReadBackAsWritten) {
  using namespace std::chrono;
  // Both limits are rounded inwards. Flooring the earliest or raising the latest could give a
  // second outside what the clock's time point can hold, and DateTime refuses such moments.
  const auto earliest = ceil<seconds>(system_clock::time_point::min());
  const auto latest = floor<seconds>(system_clock::time_point::max());
  for (const sys_seconds t : {at(2026y / December / 22, 4h + 34min + 42s), sys_seconds{},
                              sys_seconds{-1s}, earliest, latest}) {
    LogCapture log;
    EXPECT_EQ(DateTime(encode::DateTime(t)), t) << encode::DateTime(t);
    EXPECT_THAT(log.Messages(), IsEmpty());
  }
}

}  // namespace
}  // namespace recordjar::decode
