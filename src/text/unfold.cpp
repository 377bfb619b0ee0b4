#include "text/unfold.h"

#include "text/unicode.h"

namespace text {
namespace {

// Skips leading colour codes: escape, "[", digits and ";", then "m". Anything else, an
// incomplete code included, ends the skipping where it starts.
std::string_view skipColorCodes(std::string_view s) {
  while (s.size() >= 3 && s[0] == '\x1B' && s[1] == '[') {
    std::size_t i = 2;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
    if (i == s.size() || s[i] != 'm') break;
    s.remove_prefix(i + 1);
  }
  return s;
}

// Whether `rest`, the input after a line feed, begins with white space once leading colour
// codes are skipped. The input is read as if one more line feed followed it, so a rest that
// holds nothing else begins with that line feed.
bool beginsWithSpace(std::string_view rest) {
  rest = skipColorCodes(rest);
  if (rest.empty()) return true;
  const Decoded d = DecodeAt(rest, 0);
  return d.valid && IsSpace(d.rune);
}

// Drops white space other than line feeds from the end of `out`; the leading sentinel line
// feed guarantees the loop stops inside the string.
void trimLineEnd(std::string& out) {
  std::size_t end = out.size();
  while (end > 0) {
    const Decoded d = DecodeBefore(out, end);
    if (!d.valid || d.rune == '\n' || !IsSpace(d.rune)) break;
    end -= d.size;
  }
  out.resize(end);
}

}  // namespace

std::string Unfold(std::string_view in) {
  std::string out;
  out.reserve(in.size() + 2);
  out.push_back('\n');  // sentinel: the "previous line" of the first line is empty
  std::size_t pos = 0;
  // The input is walked as if it had one more line feed at its end; that last one joins
  // or ends the final line and is dropped again below.
  while (pos <= in.size()) {
    std::size_t lineEnd = in.find('\n', pos);
    if (lineEnd == std::string_view::npos) lineEnd = in.size();
    out.append(in.substr(pos, lineEnd - pos));
    trimLineEnd(out);
    // After the appended line feed nothing follows, which is not white space.
    const bool joins =
        out.back() != '\n' && (lineEnd == in.size() || !beginsWithSpace(in.substr(lineEnd + 1)));
    out.push_back(joins ? ' ' : '\n');
    pos = lineEnd + 1;
  }
  // Without the sentinel and without what the appended line feed wrote.
  return out.substr(1, out.size() - 2);
}

}  // namespace text
