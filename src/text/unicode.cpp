/*
 * Walks UTF-8 text one character at a time and classifies or case-maps single code points, with
 * ASCII on a short path and utf8proc tables for the rest; white space has its own list instead.
 * DecodeAt and DecodeBefore are the base: the mapping, trimming and splitting loops advance by the
 * size they return, which is 1 even for a damaged byte, so those loops come to an end. No state is
 * kept between calls.
 */
#include "text/unicode.h"

#include <utf8proc.h>

#include <cstring>

namespace text {
namespace {

// ASCII runs are by far the most common input; they skip utf8proc entirely.
inline bool isAscii(unsigned char c) {
  return c < 0x80;
}

utf8proc_category_t category(char32_t rune) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(rune));
}

// Map is a template argument, so each mapping gets its own loop with a direct call. It must keep
// ASCII within ASCII, because the short path casts its result to one char.
template <char32_t (*Map)(char32_t)>
std::string mapString(std::string_view s) {
  std::string out;
  // Only a first guess, as a mapping can change the byte length: U+0250 takes two bytes, its
  // capital U+2C6F three.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (isAscii(c)) {
      out.push_back(static_cast<char>(Map(c)));
      ++i;
      continue;
    }
    const Decoded d = DecodeAt(s, i);
    if (d.valid) {
      AppendRune(out, Map(d.rune));
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

}  // namespace

Decoded DecodeAt(std::string_view s, std::size_t pos) {
  const auto c = static_cast<unsigned char>(s[pos]);
  if (isAscii(c)) return {c, 1, true};
  utf8proc_int32_t rune = 0;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos);
  const utf8proc_ssize_t n =
      utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(s.size() - pos), &rune);
  // The raw byte goes into rune, so callers must test valid first: a lone 0xA0 byte would
  // otherwise pass IsSpace as U+00A0.
  if (n <= 0 || rune < 0) return {c, 1, false};
  return {static_cast<char32_t>(rune), static_cast<std::size_t>(n), true};
}

Decoded DecodeBefore(std::string_view s, std::size_t end) {
  const auto last = static_cast<unsigned char>(s[end - 1]);
  if (isAscii(last)) return {last, 1, true};
  // A sequence is at most four bytes: find its lead byte and check it decodes to exactly
  // the bytes before `end`; anything else leaves the last byte on its own.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
    --start;
  }
  // For E2 82 AC, start backs up to E2 and the three bytes decoded end exactly at end. For 41 AC
  // it stops at 41, whose size 1 falls short of end, so AC is returned alone as invalid.
  const Decoded d = DecodeAt(s, start);
  if (d.valid && start + d.size == end) return d;
  return {last, 1, false};
}

void AppendRune(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out.push_back(static_cast<char>(rune));
    return;
  }
  utf8proc_uint8_t buf[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(rune), buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

bool IsSpace(char32_t rune) {
  if (rune < 0x80) return IsAsciiSpace(static_cast<unsigned char>(rune));
  switch (rune) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return rune >= 0x2000 && rune <= 0x200A;
  }
}

bool IsLetter(char32_t rune) {
  // Setting bit 0x20 folds capitals onto small letters without letting neighbours in: '@' becomes
  // 0x60, just below 'a', and '[' becomes 0x7B, just above 'z'.
  if (rune < 0x80) return (rune | 0x20) >= 'a' && (rune | 0x20) <= 'z';
  switch (category(rune)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsDecimalDigit(char32_t rune) {
  if (rune < 0x80) return rune >= '0' && rune <= '9';
  return category(rune) == UTF8PROC_CATEGORY_ND;
}

bool IsCombiningMark(char32_t rune) {
  // No combining mark lies below U+0300, so the table lookup can be skipped.
  if (rune < 0x300) return false;
  const auto cat = category(rune);
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_ME;
}

bool IsPrint(char32_t rune) {
  if (rune < 0x80) return rune >= 0x20 && rune < 0x7F;
  switch (category(rune)) {
    case UTF8PROC_CATEGORY_CN:
    // The ASCII space is accepted above, but other space separators such as U+00A0 are not
    // printable.
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
      return false;
    default:
      return true;
  }
}

// utf8proc upper- and title-cases sharp s (U+00DF) to capital sharp s (U+1E9E), but
// UnicodeData.txt gives it no simple mapping, so keywords keep it. Over all code points this
// is utf8proc's only departure from the simple mappings (checked for utf8proc 2.8, Unicode
// 15.0); ToLower needs no override.
constexpr char32_t sharpS = 0xDF;

char32_t ToUpper(char32_t rune) {
  if (rune < 0x80) return (rune >= 'a' && rune <= 'z') ? rune - 0x20 : rune;
  if (rune == sharpS) return rune;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(rune)));
}

char32_t ToLower(char32_t rune) {
  if (rune < 0x80) return (rune >= 'A' && rune <= 'Z') ? rune + 0x20 : rune;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(rune)));
}

char32_t ToTitle(char32_t rune) {
  if (rune < 0x80 || rune == sharpS) return ToUpper(rune);
  // Title case can differ from upper case: U+01C6 gives U+01C5 here but U+01C4 in ToUpper.
  return static_cast<char32_t>(utf8proc_totitle(static_cast<utf8proc_int32_t>(rune)));
}

std::string Upper(std::string_view s) {
  return mapString<ToUpper>(s);
}
std::string Lower(std::string_view s) {
  return mapString<ToLower>(s);
}

std::string_view TrimLeftSpace(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const Decoded d = DecodeAt(s, i);
    if (!d.valid || !IsSpace(d.rune)) break;
    i += d.size;
  }
  return s.substr(i);
}

std::string_view TrimRightSpace(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    const Decoded d = DecodeBefore(s, end);
    if (!d.valid || !IsSpace(d.rune)) break;
    end -= d.size;
  }
  return s.substr(0, end);
}

std::string_view TrimSpace(std::string_view s) {
  return TrimRightSpace(TrimLeftSpace(s));
}

// The views point into the bytes of s, which must outlive them. For " ab c" a field starts at 1
// and is stored at the space at 3; "c" starts at 4 and is stored after the loop, since no space
// closes it.
std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  bool inField = false;
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = DecodeAt(s, i);
    const bool space = d.valid && IsSpace(d.rune);
    if (space && inField) fields.push_back(s.substr(start, i - start));
    if (!space && !inField) start = i;
    inField = !space;
    i += d.size;
  }
  if (inField) fields.push_back(s.substr(start));
  return fields;
}

bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (!isAscii(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace text
