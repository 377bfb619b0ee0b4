#include "comms/clean.h"

#include <string.h>

#include <string_view>

#include "text/unicode.h"

namespace comms {
namespace {

bool isPrintableAscii(unsigned char c) {
  return c >= 32 && c <= 126;
}

}  // namespace

void Wipe(char* bytes, std::size_t n) {
  if (n != 0) explicit_bzero(bytes, n);
}

std::size_t clean(std::span<char> line) {
  char* const s = line.data();
  const std::string_view bytes(s, line.size());
  std::size_t w = 0;  // end of the kept bytes
  std::size_t r = 0;  // next byte to look at
  // Keeping moves the bytes down over what was consumed and zeroes where they were.
  const auto keep = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, ++w, ++r) {
      if (w == r) continue;
      s[w] = s[r];
      s[r] = 0;
    }
  };
  const auto drop = [&](std::size_t n) {
    Wipe(s + r, n);
    r += n;
  };
  const auto unkeep = [&](std::size_t n) {
    w -= n;
    Wipe(s + w, n);
  };
  while (r < line.size()) {
    const auto c = static_cast<unsigned char>(s[r]);
    if (isPrintableAscii(c)) {
      keep(1);
      continue;
    }
    if (c == '\b' || c == 127) {
      drop(1);
      if (w == 0) continue;
      if (isPrintableAscii(static_cast<unsigned char>(s[w - 1]))) {
        unkeep(1);
        continue;
      }
      // A whole character goes, with the combining marks on it.
      while (w > 0) {
        const text::Decoded d = text::DecodeBefore(std::string_view(s, w), w);
        unkeep(d.size);
        if (!d.valid || !text::IsCombiningMark(d.rune)) break;
      }
      continue;
    }
    if (c < 32) {
      drop(1);
      continue;
    }
    const text::Decoded d = text::DecodeAt(bytes, r);
    if (!d.valid || (d.rune >= 0x80 && d.rune <= 0x9F)) {
      drop(d.size);
      continue;
    }
    keep(d.size);
  }
  return w;
}

}  // namespace comms
