/*
 * Keeps values between two byte indices, `start` just before the first and `end` on the last,
 * which may wrap because 256 is a multiple of ringSize.
 */
#include "comms/ring.h"

#include <fmt/format.h>

namespace comms {

void Ring::FirstReplace(std::int64_t v) {
  if (!Empty()) elems[(start + 1U) % ringSize] = v;
}

void Ring::LastReplace(std::int64_t v) {
  if (!Empty()) elems[end % ringSize] = v;
}

void Ring::Unshift(std::int64_t v) {
  if (Full()) Popd();
  elems[start % ringSize] = v;
  // From an empty ring at 0 this wraps to 255, and Len becomes 0 - 255 as a byte, which is 1.
  --start;
}

void Ring::Push(std::int64_t v) {
  if (Full()) Shiftd();
  ++end;
  elems[end % ringSize] = v;
}

std::int64_t Ring::Shift() {
  if (Empty()) return 0;
  const std::int64_t v = First();
  ++start;
  return v;
}

std::int64_t Ring::Pop() {
  if (Empty()) return 0;
  const std::int64_t v = Last();
  --end;
  return v;
}

std::string Ring::String() const {
  std::string out = "[";
  for (std::uint8_t i = 1; i <= Len(); ++i) {
    if (i > 1) out += ' ';
    fmt::format_to(std::back_inserter(out), "{}",
                   elems[static_cast<std::uint8_t>(start + i) % ringSize]);
  }
  out += ']';
  return out;
}

}  // namespace comms
