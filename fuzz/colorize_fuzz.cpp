// Colorize on arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/color.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string out = text::Colorize(in);
  if (in.find('[') == std::string_view::npos || in.find(']') == std::string_view::npos) {
    check(out == in);
  }
  // Codes never form a placeholder, so nothing is left to replace.
  check(text::Colorize(out) == out);
  // A placeholder is at least as long as its code.
  check(out.size() <= in.size());
  return 0;
}
