#include "text/util.h"

#include "text/unicode.h"

namespace text {

std::string TitleFirst(std::string_view s) {
  if (s.empty()) return {};
  const Decoded first = DecodeAt(s, 0);
  // A damaged first byte has no case; it passes through like any invalid byte.
  if (!first.valid) return std::string(s);
  std::string out;
  out.reserve(s.size() + 4);
  AppendRune(out, ToTitle(first.rune));
  out.append(s.substr(first.size));
  return out;
}

}  // namespace text
