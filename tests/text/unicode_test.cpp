/*
 * Tests the UTF-8 and character routines in text/unicode.h: decoding forwards and backwards,
 * encoding, character classes, case mapping, trimming and splitting. Most tests walk a table and
 * print the failing input. A rule shared by the routines is that a byte which is not valid UTF-8
 * counts as one unit of its own and is carried through unchanged, so damaged input loses nothing.
 */
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An invalid sequence yields its first byte as the rune with size 1, whatever its intended length,
// so a caller that advances by size still moves on and meets the remaining bytes one by one. Only
// the valid flag tells the byte 0xFF from the character U+00FF.
TEST(UnicodeTest, DecodeAt) {
  const struct {
    std::string s;
    char32_t rune;
    std::size_t size;
    bool valid;
  } cases[] = {
      {"a", 'a', 1, true},
      {"\u00e9x", 0xE9, 2, true},
      {"\u2420", 0x2420, 3, true},
      {"\U0001f600", 0x1F600, 4, true},
      {"\xff", 0xFF, 1, false},
      {"\x80"
       "a",
       0x80, 1, false},                      // a lone continuation byte
      {"\xe2\x90", 0xE2, 1, false},          // cut short
      {"\xc0\x80", 0xC0, 1, false},          // overlong
      {"\xed\xa0\x80", 0xED, 1, false},      // surrogate
      {"\xf4\x90\x80\x80", 0xF4, 1, false},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    const text::Decoded d = text::DecodeAt(c.s, 0);
    EXPECT_EQ(d.rune, c.rune) << c.s;
    EXPECT_EQ(d.size, c.size) << c.s;
    EXPECT_EQ(d.valid, c.valid) << c.s;
  }
}

// The second argument is the end of the character wanted, so passing the size decodes the last
// one. In "a\xe2\x90" the final two bytes do not form a whole character, and only the last byte,
// 0x90, is reported. A run of continuation bytes likewise gives just its last.
TEST(UnicodeTest, DecodeBefore) {
  const struct {
    std::string s;
    char32_t rune;
    std::size_t size;
    bool valid;
  } cases[] = {
      {"ab", 'b', 1, true},
      {"a\u00e9", 0xE9, 2, true},
      {"\u2420", 0x2420, 3, true},
      {"x\U0001f600", 0x1F600, 4, true},
      {"a\xff", 0xFF, 1, false},
      {"a\xe2\x90", 0x90, 1, false},
      {"\x80\x80\x80\x80\x80", 0x80, 1, false},
  };
  for (const auto& c : cases) {
    const text::Decoded d = text::DecodeBefore(c.s, c.s.size());
    EXPECT_EQ(d.rune, c.rune) << c.s;
    EXPECT_EQ(d.size, c.size) << c.s;
    EXPECT_EQ(d.valid, c.valid) << c.s;
  }
}

TEST(UnicodeTest, AppendRuneRoundTrips) {
  // The values cover encodings of one, two, three and four bytes, and U+10FFFF is the highest code
  // point there is.
  for (const char32_t r : {U'a', U'\u00e9', U'\u2420', U'\U0001f600', U'\U0010ffff'}) {
    std::string s;
    text::AppendRune(s, r);
    const text::Decoded d = text::DecodeAt(s, 0);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.rune, r);
    EXPECT_EQ(d.size, s.size());
  }
}

TEST(UnicodeTest, Categories) {
  const struct {
    char32_t rune;
    // Of the white space in the table only the plain space counts as printable; a no-break or
    // ideographic space does not. Combining marks count as printable although they take no column
    // of their own.
    bool space, letter, digit, mark, print;
  } cases[] = {
      {' ', true, false, false, false, true},      {'\t', true, false, false, false, false},
      {'\n', true, false, false, false, false},    {'\v', true, false, false, false, false},
      {0x85, true, false, false, false, false},    {0xA0, true, false, false, false, false},
      {0x2003, true, false, false, false, false},  {0x3000, true, false, false, false, false},
      {0x200B, false, false, false, false, false},  // zero width space is not white space
      {0x2420, false, false, false, false, true},   // the hard space is a symbol
      {'a', false, true, false, false, true},      {0x00E9, false, true, false, false, true},
      {0x65E5, false, true, false, false, true},   {'7', false, false, true, false, true},
      {0x0663, false, false, true, false, true},   // Arabic-Indic three
      {0x0301, false, false, false, true, true},   // combining acute, Mn
      {0x20DD, false, false, false, true, true},   // enclosing circle, Me
      {0x0903, false, false, false, false, true},  // spacing mark, Mc: not combining here
      {0x7F, false, false, false, false, false},   {0xFEFF, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // The cast to an integer lets std::hex show the code point as a number, which also works for
    // characters that cannot be seen.
    EXPECT_EQ(text::IsSpace(c.rune), c.space) << std::hex << static_cast<std::uint32_t>(c.rune);
    EXPECT_EQ(text::IsLetter(c.rune), c.letter) << std::hex << static_cast<std::uint32_t>(c.rune);
    EXPECT_EQ(text::IsDecimalDigit(c.rune), c.digit)
        << std::hex << static_cast<std::uint32_t>(c.rune);
    EXPECT_EQ(text::IsCombiningMark(c.rune), c.mark)
        << std::hex << static_cast<std::uint32_t>(c.rune);
    EXPECT_EQ(text::IsPrint(c.rune), c.print) << std::hex << static_cast<std::uint32_t>(c.rune);
  }
}

TEST(UnicodeTest, CaseMapping) {
  // The digraph U+01C6 becomes U+01C4 here, the full upper-case form and not the title form.
  EXPECT_EQ(text::Upper("the \u00e9lan, \u01c6 \xff ok"), "THE \u00c9LAN, \u01c4 \xff OK");
  EXPECT_EQ(text::Lower("THE \u00c9LAN \xfe"), "the \u00e9lan \xfe");
}

TEST(UnicodeTest, SimpleCaseMappings) {
  const struct {
    // Each mapping gives one character for one character, so sharp s cannot become "SS" and stays
    // as it is. The mappings need not reverse: final sigma U+03C2 goes up to U+03A3, which comes
    // down as U+03C3.
    char32_t rune, upper, lower, title;
  } cases[] = {
      // UnicodeData.txt gives sharp s no simple upper or title mapping; it must not turn
      // into the capital sharp s, which itself only lower-cases back.
      {0x00DF, 0x00DF, 0x00DF, 0x00DF},
      {0x1E9E, 0x1E9E, 0x00DF, 0x1E9E},
      {'a', 'A', 'a', 'A'},
      {'Q', 'Q', 'q', 'Q'},
      {'1', '1', '1', '1'},
      {0x00E9, 0x00C9, 0x00E9, 0x00C9},  // é
      {0x00FF, 0x0178, 0x00FF, 0x0178},  // ÿ upper-cases outside Latin-1
      {0x03C3, 0x03A3, 0x03C3, 0x03A3},  // σ
      {0x03C2, 0x03A3, 0x03C2, 0x03A3},  // final ς
      {0x03A3, 0x03A3, 0x03C3, 0x03A3},  // Σ
      {0x0434, 0x0414, 0x0434, 0x0414},  // Cyrillic д
      {0x0416, 0x0416, 0x0436, 0x0416},  // Cyrillic Ж
      {0x01C6, 0x01C4, 0x01C6, 0x01C5},  // ǆ: its own title form
      {0x01C5, 0x01C4, 0x01C6, 0x01C5},
      {0x10D0, 0x1C90, 0x10D0, 0x10D0},  // Georgian: title-cases to itself, not to upper
      {0x1F600, 0x1F600, 0x1F600, 0x1F600},
  };
  for (const auto& c : cases) {
    const auto hex = static_cast<std::uint32_t>(c.rune);
    EXPECT_EQ(text::ToUpper(c.rune), c.upper) << std::hex << hex;
    EXPECT_EQ(text::ToLower(c.rune), c.lower) << std::hex << hex;
    EXPECT_EQ(text::ToTitle(c.rune), c.title) << std::hex << hex;
  }
  // The string version keeps to the same single-character mapping.
  EXPECT_EQ(text::Upper("stra\u00dfe"), "STRA\u00dfE");
}

TEST(UnicodeTest, Trim) {
  // Both ends mix ASCII and Unicode white space, so a trim that stopped at the first multi-byte
  // space would fail. The spaces around "a" and "b" on the inside must remain.
  const std::string s = "\u00a0\t a b \u3000\n";
  EXPECT_EQ(text::TrimSpace(s), "a b");
  EXPECT_EQ(text::TrimLeftSpace(s), "a b \u3000\n");
  EXPECT_EQ(text::TrimRightSpace(s), "\u00a0\t a b");
  EXPECT_EQ(text::TrimSpace("  \xff  "), "\xff");
  EXPECT_EQ(text::TrimSpace("   "), "");
  EXPECT_EQ(text::TrimSpace(""), "");
}

TEST(UnicodeTest, Fields) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(text::Fields(""), V{});
  EXPECT_EQ(text::Fields(" \t\u3000 "), V{});
  EXPECT_EQ(text::Fields("look"), V{"look"});
  // The no-break space separates words here, and a run of spaces yields no empty fields. The
  // brackets around the list keep the macro from taking its commas as argument separators.
  EXPECT_EQ(text::Fields("  say\u00a0hello   there\n"), (V{"say", "hello", "there"}));
  // A damaged byte is part of a field, never a separator.
  EXPECT_EQ(text::Fields("a\xff b"), (V{"a\xff", "b"}));
}

// 0x7F is the last ASCII value, and an empty string has no byte that could break the rule.
TEST(UnicodeTest, IsAscii) {
  EXPECT_TRUE(text::IsAscii(""));
  EXPECT_TRUE(text::IsAscii("plain\x7f"));
  EXPECT_FALSE(text::IsAscii("caf\u00e9"));
  EXPECT_FALSE(text::IsAscii("\xff"));
}

}  // namespace
