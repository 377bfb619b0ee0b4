#pragma once
// Colour off: the text of a connection whose player turned colour off, or whose client is a
// screen reader or has no ANSI, goes out without a single escape sequence.
//
// Thread-safe: a pure function.

#include <string>
#include <string_view>

namespace comms {

// `text` without an ESC byte and without the escape sequences the fold gives no width (ESC,
// any byte, then bytes up to a final byte from 64 to 126), so its folded width is unchanged.
std::string StripEscapes(std::string_view text);

}  // namespace comms
