// The reader's hand-written line scanner against the line pattern it stands for, on every
// line of valid UTF-8: both must find the same name and the same data.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recordjar/recordjar.h"
#include "text/regex.h"
#include "text/uncomment.h"
#include "text/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const text::Regex regex =
      text::Regex::MustCompile(text::Uncomment(recordjar::linePattern), PCRE2_UTF | PCRE2_UCP);
  static text::MatchData match(regex);
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  for (std::size_t i = 0; i < line.size();) {
    const text::Decoded d = text::DecodeAt(line, i);
    if (!d.valid || d.rune == '\n') return 0;  // the pattern has no say on damaged text
    // PCRE2 still counts U+180E as white space, as Unicode did before version 6.3; the
    // server follows the current White_Space set, which no longer holds it.
    if (d.rune == 0x180E) return 0;
    i += d.size;
  }
  if (!regex.Find(line, match)) __builtin_trap();
  const recordjar::SplitLine split = recordjar::Split(line);
  if (split.name != match.Group(1) || split.data != match.Group(2)) __builtin_trap();
  return 0;
}
