#include "comms/colour.h"

namespace comms {

std::string StripEscapes(std::string_view text) {
  // The same sequences the fold gives no width, so that what is left has the width folded
  // for: from the third byte of one, a final byte (64 to 126) ends it, a new escape starts
  // over, and a line feed ends it without being part of it.
  std::string out;
  out.reserve(text.size());
  int escPos = -1;
  for (const char c : text) {
    if (c == '\033') {
      escPos = 1;
      continue;
    }
    if (escPos < 0 || c == '\n') {
      escPos = -1;
      out += c;
      continue;
    }
    ++escPos;
    const auto b = static_cast<unsigned char>(c);
    if (escPos >= 3 && b >= 64 && b <= 126) escPos = -1;
  }
  return out;
}

}  // namespace comms
