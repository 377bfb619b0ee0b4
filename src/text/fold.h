#pragma once
// Folding text to a terminal width, as every block of player output and every record-jar
// value is folded.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The hard space U+2420: joins words that folding must not separate; Fold prints it as a
// plain space.
inline constexpr std::string_view hardSpace = "\xE2\x90\xA0";
inline constexpr char esc = '\x1B';
inline constexpr std::string_view lf = "\n";
inline constexpr std::string_view crlf = "\r\n";

// `in` folded to at most `width` characters a line where words allow, with "\r\n" line
// ends. Escape sequences and combining marks take no width. A text whose byte length is
// not above `width` (or a width below 1) is not folded: only its trailing white space
// (other than line feeds) goes, hard spaces become spaces and "\n" becomes "\r\n".
std::string Fold(std::string_view in, std::ptrdiff_t width);

// Fold for text that is stored rather than shown: hard spaces stay hard spaces, so that
// writing a data file back does not lose them.
std::string FoldKeepingHardSpaces(std::string_view in, std::ptrdiff_t width);

}  // namespace text
