/*
 * Walks the text one decoded character at a time and sends each down the first branch that fits:
 * invalid byte, quote or backslash, printable, named escape, numeric escape. Printable characters
 * are copied as their original bytes, not encoded again.
 */
#include "text/quote.h"

#include <fmt/format.h>

#include "text/unicode.h"

namespace text {

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = DecodeAt(s, i);
    const std::string_view raw = s.substr(i, d.size);
    i += d.size;
    if (!d.valid) {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned>(d.rune));
      continue;
    }
    const char32_t r = d.rune;
    // Tested before IsPrint, which would let these two printable characters through bare and end
    // the literal early.
    if (r == '"' || r == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(r));
      continue;
    }
    if (IsPrint(r)) {
      out.append(raw);
      continue;
    }
    switch (r) {
      case '\a':
        out.append("\\a");
        continue;
      case '\b':
        out.append("\\b");
        continue;
      case '\f':
        out.append("\\f");
        continue;
      case '\n':
        out.append("\\n");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      case '\t':
        out.append("\\t");
        continue;
      case '\v':
        out.append("\\v");
        continue;
      default:
        break;
    }
    if (r < ' ' || r == 0x7F) {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned>(r));
    } else if (r < 0x10000) {
      fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(r));
    } else {
      fmt::format_to(std::back_inserter(out), "\\U{:08x}", static_cast<unsigned>(r));
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace text
