#pragma once
// The server's one view of Unicode: UTF-8 decoding, the white-space set, simple case
// mapping and character categories. Bytes that are not valid UTF-8 are never rejected:
// they decode as one-byte "invalid" characters that are not white space, not letters and
// map to themselves, so damaged text passes through every operation unchanged.
// All functions are pure and thread-safe.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// One decoded character: its code point (or the raw byte value when !valid) and its length
// in bytes (always at least 1 inside the string).
struct Decoded {
  char32_t rune;
  std::size_t size;
  bool valid;
};

// Decodes the character that starts at byte `pos` of `s` (pos < s.size()).
Decoded DecodeAt(std::string_view s, std::size_t pos);
// Decodes the character that ends just before byte `end` of `s` (0 < end <= s.size()).
Decoded DecodeBefore(std::string_view s, std::size_t end);
// Appends the UTF-8 form of `rune` (a valid scalar value) to `out`.
void AppendRune(std::string& out, char32_t rune);

// The Unicode White_Space set: tab, line feed, vertical tab, form feed, carriage return,
// space, U+0085, U+00A0 and the other space and line/paragraph separators.
bool IsSpace(char32_t rune);
constexpr bool IsAsciiSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsLetter(char32_t rune);         // categories Lu, Ll, Lt, Lm, Lo
bool IsDecimalDigit(char32_t rune);   // category Nd
bool IsCombiningMark(char32_t rune);  // categories Mn, Me
bool IsPrint(char32_t rune);          // letters, marks, numbers, punctuation, symbols, U+0020

// Simple (one-to-one) case mappings; characters without a mapping stay as they are.
char32_t ToUpper(char32_t rune);
char32_t ToLower(char32_t rune);
char32_t ToTitle(char32_t rune);

// Whole-string forms; invalid bytes are copied unchanged.
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);

// `s` without white space at its start, its end or both.
std::string_view TrimSpace(std::string_view s);
std::string_view TrimLeftSpace(std::string_view s);
std::string_view TrimRightSpace(std::string_view s);

// The pieces of `s` between runs of white space, in order; none for a blank `s`.
std::vector<std::string_view> Fields(std::string_view s);

// Whether every byte of `s` is below 0x80.
bool IsAscii(std::string_view s);

// ASCII-only upper-casing: 'a' to 'z' become 'A' to 'Z' and every other byte stays. For the
// server's own words (command words, field names), which are ASCII, and for fast paths ahead
// of Upper.
constexpr char AsciiUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Whether `a` and `b` are equal once the ASCII letters of both are upper-cased.
constexpr bool EqualAsciiUpper(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace text
