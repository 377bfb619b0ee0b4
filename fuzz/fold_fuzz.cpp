// Fold on arbitrary bytes: the first byte is the width (as a signed byte, so widths below 1
// and texts shorter than the width are reached too), the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/fold.h"
#include "text/unicode.h"

namespace {

// The bytes that folding may not drop, add or reorder: all but spaces, line feeds,
// carriage returns and hard spaces (which become spaces).
std::string kept(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.substr(i, text::hardSpace.size()) == text::hardSpace) {
      i += text::hardSpace.size() - 1;
      continue;
    }
    if (s[i] == ' ' || s[i] == '\n' || s[i] == '\r') continue;
    out.push_back(s[i]);
  }
  return out;
}

std::size_t count(std::string_view s, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) {
    ++n;
  }
  return n;
}

bool allSpace(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const text::Decoded d = text::DecodeAt(s, i);
    if (!d.valid || !text::IsSpace(d.rune)) return false;
    i += d.size;
  }
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::ptrdiff_t width = static_cast<std::int8_t>(data[0]);
  const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string out = text::Fold(in, width);

  // Terminal line ends only.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') check(i > 0 && out[i - 1] == '\r');
  }
  check(out.find(text::hardSpace) == std::string::npos);

  const std::string before = kept(in);
  const std::string after = kept(out);
  const bool folded = width >= 1 && in.size() > static_cast<std::size_t>(width);
  if (!folded) {
    // Only trailing white space may go.
    check(before.compare(0, after.size(), after) == 0);
    check(allSpace(std::string_view(before).substr(after.size())));
    return 0;
  }
  check(before == after);
  // Every line feed of the text survives as a line end, and the text ends with one exactly
  // when it ended with a line feed.
  check(count(out, text::crlf) >= count(in, text::lf));
  const bool inEnds = !in.empty() && in.back() == '\n';
  const bool outEnds = out.size() >= 2 && out.compare(out.size() - 2, 2, text::crlf) == 0;
  check(inEnds == outEnds);
  return 0;
}
