// Unfold on arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/unfold.h"
#include "text/unicode.h"

namespace {

// The characters other than white space, which unfolding keeps in order: it only drops
// white space at line ends and turns line feeds into spaces.
std::string visible(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const text::Decoded d = text::DecodeAt(s, i);
    if (!d.valid || !text::IsSpace(d.rune)) out.append(s.substr(i, d.size));
    i += d.size;
  }
  return out;
}

std::size_t lineFeeds(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += c == '\n' ? 1 : 0;
  return n;
}

bool spaceBefore(std::string_view s, std::size_t end) {
  if (end == 0) return false;
  const text::Decoded d = text::DecodeBefore(s, end);
  return d.valid && d.rune != '\n' && text::IsSpace(d.rune);
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = text::Unfold(in);
  check(visible(in) == visible(out));
  check(lineFeeds(out) <= lineFeeds(in));
  // No line ends with white space.
  check(!spaceBefore(out, out.size()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') check(!spaceBefore(out, i));
  }
  return 0;
}
