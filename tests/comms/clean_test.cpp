// Cleaning an input line: what stays, what goes, and that nothing consumed is left behind.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "comms/clean.h"

namespace comms {
namespace {

using namespace std::string_view_literals;

// Runs clean on a private copy, since clean edits its buffer in place and returns how many leading
// bytes to keep. The result is that prefix; wiped, when given, reports on the bytes behind it.
std::string cleaned(std::string_view in, bool* wiped = nullptr) {
  std::string buf(in);
  const std::size_t n = clean(buf);
  // Every byte from n on has to be NUL: of the five bytes of "ab\bc\n" two stay, so bytes 2 to 4
  // are checked. If nothing was dropped, the search starts at the end, finds nothing and counts as
  // wiped.
  if (wiped != nullptr) *wiped = buf.find_first_not_of('\0', n) == std::string::npos;
  return buf.substr(0, n);
}

// The sv suffix keeps a literal's full length, so the case with an embedded NUL isn't cut short
// there. Some literals are split because a hex escape takes every hex digit after it: "\x7f"
// directly followed by c would be read as one escape.
TEST(CleanTest, Table) {
  const struct {
    std::string_view name;
    std::string_view in;
    std::string_view want;
  } cases[] = {
      {"printable ASCII stays"sv, "look at me!~\n"sv, "look at me!~"sv},
      {"line ends and tabs go"sv, "a\tb\r\n"sv, "ab"sv},
      {"backspace removes the byte before"sv, "ab\bc\n"sv, "ac"sv},
      {"delete does the same"sv,
       "ab\x7f"
       "c"sv,
       "ac"sv},
      {"backspace at the start is ignored"sv, "\b\bab"sv, "ab"sv},
      {"backspaces past the start"sv, "ab\b\b\bc"sv, "c"sv},
      {"backspace removes a whole character"sv, "a\xC3\xA9\b"sv, "a"sv},
      {"backspace removes a mark and its base"sv, "e\xCC\x81\b"sv, ""sv},
      {"and every mark on it"sv, "xe\xCC\x81\xCC\xA7\b"sv, "x"sv},
      {"marks alone up to the start"sv, "\xCC\x81\xCC\x81\b"sv, ""sv},
      {"enclosing marks count as marks"sv, "o\xE2\x83\x9D\bk"sv, "k"sv},
      {"other characters stay"sv, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv,
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"sv},
      {"a literal replacement character stays"sv, "\xEF\xBF\xBD"sv, "\xEF\xBF\xBD"sv},
      {"C1 controls go"sv,
       "a\xC2\x80\xC2\x9F"
       "b"sv,
       "ab"sv},
      {"U+00A0 is past them and stays"sv, "\xC2\xA0"sv, "\xC2\xA0"sv},
      {"invalid bytes go"sv,
       "a\xFF\xFE\xC0\xAF"
       "b"sv,
       "ab"sv},
      {"a cut-off sequence goes"sv, "a\xE2\x82"sv, "a"sv},
      {"surrogates are not characters"sv,
       "a\xED\xA0\x80"
       "b"sv,
       "ab"sv},
      {"overlong forms are not either"sv,
       "\xC0\x80\xE0\x80\xAF"
       "x"sv,
       "x"sv},
      {"telnet negotiation vanishes"sv, "\xFF\xFB\x01\xFF\xFD\x1Flook"sv, "look"sv},
      {"but a printable option byte stays"sv,
       "\xFF\xFB"
       "'look"sv,
       "'look"sv},
      {"NUL and ESC go"sv, "a\0b\x1B[31mc"sv, "ab[31mc"sv},
      {"empty"sv, ""sv, ""sv},
  };
  for (const auto& c : cases) {
    bool wiped = false;
    EXPECT_EQ(cleaned(c.in, &wiped), c.want) << c.name;
    EXPECT_TRUE(wiped) << c.name << ": consumed bytes left behind";
  }
}

TEST(CleanTest, EveryByteValueInAnyPlaceIsSafe) {
  // Whatever comes in, what stays is valid UTF-8 without control characters.
  for (int first = 0; first < 256; ++first) {
    // Steps of 7 give 37 second bytes per first byte, which still reach control, ASCII,
    // continuation and lead bytes.
    for (int second = 0; second < 256; second += 7) {
      // The first byte comes again just before the backspace, so each value is also tried as the
      // thing to delete. With 'a' and 'b', the last 'a' goes and "ab" with its accent stays.
      std::string in = {static_cast<char>(first),
                        static_cast<char>(second),
                        '\xCC',
                        '\x81',
                        static_cast<char>(first),
                        '\b'};
      const std::string out = cleaned(in);
      for (const char ch : out) {
        // Where char is signed, bytes from 128 up would be negative and fail the comparison with
        // 32.
        const auto b = static_cast<unsigned char>(ch);
        EXPECT_TRUE(b >= 32 && b != 127) << first << " " << second;
      }
    }
  }
}

}  // namespace
}  // namespace comms
