#include "text/fold.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/unicode.h"

namespace text {
namespace {

constexpr char32_t hardSpaceRune = 0x2420;

// Bytes that need no decision of their own: every ASCII byte but space, line feed and the
// escape character. Runs of them are taken in one step.
constexpr std::array<bool, 256> plainTable = [] {
  std::array<bool, 256> t{};
  for (std::size_t c = 0; c < 0x80; ++c) t[c] = true;
  t[' '] = false;
  t['\n'] = false;
  t[static_cast<unsigned char>(esc)] = false;
  return t;
}();

inline bool isPlain(char c) {
  return plainTable[static_cast<unsigned char>(c)];
}

// Appends `s` with every hard space turned into a space. Hard spaces only ever reach the
// output inside words, and no three bytes E2 90 A0 can come together across a word, line or
// page boundary, so converting words as they are copied equals converting the whole page.
void appendConverted(std::string& out, std::string_view s) {
  for (;;) {
    const std::size_t at = s.find(hardSpace);
    if (at == std::string_view::npos) break;
    out.append(s.substr(0, at));
    out.push_back(' ');
    s.remove_prefix(at + hardSpace.size());
  }
  out.append(s);
}

// Texts that fit are not folded; they only lose trailing white space (line feeds excepted)
// and get terminal line ends.
std::string foldShort(std::string_view in, bool convertHard) {
  std::size_t end = in.size();
  while (end > 0) {
    const Decoded d = DecodeBefore(in, end);
    if (!d.valid || d.rune == '\n' || !IsSpace(d.rune)) break;
    end -= d.size;
  }
  in = in.substr(0, end);
  std::string out;
  out.reserve(in.size() + 8);
  std::size_t done = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n') {
      out.append(in.substr(done, i - done));
      out.append(crlf);
      done = i + 1;
    } else if (convertHard && in[i] == hardSpace[0] &&
               in.substr(i, hardSpace.size()) == hardSpace) {
      out.append(in.substr(done, i - done));
      out.push_back(' ');
      i += hardSpace.size() - 1;
      done = i + 1;
    }
  }
  out.append(in.substr(done));
  return out;
}

// The length of the run of plain bytes that starts at `p`, at most `n`. Eight bytes at a
// time: most words end inside the first eight bytes, and finding where with one bit scan
// costs far less than a mispredicted byte loop.
std::size_t plainRun(const char* p, std::size_t n) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const auto zeroBytes = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    for (; i + 8 <= n; i += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + i, 8);
      // The lowest flagged byte is exact in each term, so also in their union.
      const std::uint64_t stop = zeroBytes(v ^ (ones * ' ')) | zeroBytes(v ^ (ones * '\n')) |
                                 zeroBytes(v ^ (ones * 0x1B)) | (v & highs);
      if (stop != 0) return i + static_cast<std::size_t>(std::countr_zero(stop)) / 8;
    }
  }
  while (i < n && isPlain(p[i])) ++i;
  return i;
}

// The line and the page, and what moves words and lines onto them. A counter above zero
// is what makes a line or the page "hold something": a line of nothing but escape codes
// holds nothing, and nor does a page of nothing but the line ends of leading blank lines.
class Page {
 public:
  Page(std::size_t size, std::size_t width) : width_(width) {
    // Folding swaps a space or line feed for "\r\n" about once a line.
    page_.reserve(size + size / 32 + 16);
    line_.reserve(width * 2 + 16);
  }

  // Ends a word of `len` counted characters whose bytes are `word`.
  void EndWord(std::string_view word, std::size_t len, bool hasHardSpace) {
    if (lineLen_ + len + 1 > width_) {
      if (pageLen_ > 0 && lineLen_ > 0) newLine();
      moveLine();
    }
    if (len > 0 && lineLen_ > 0) {
      line_.push_back(' ');
      ++lineLen_;
    }
    if (hasHardSpace) {
      appendConverted(line_, word);
    } else {
      line_.append(word);
    }
    lineLen_ += len;
  }

  // A line feed of the text, or (`last`) the one the text is read as ending with.
  // `lineStart`: whether the line has had nothing but spaces.
  void LineFeed(bool lineStart, bool last) {
    if (pageLen_ > 0 || lineLen_ > 0) {
      // A line ends before the next one starts, so the page never gets a line end in front
      // of its first line, even one of nothing but indentation.
      if (pageLen_ > 0 && (lineStart || lineLen_ > 0)) newLine();
      moveLine();
      return;
    }
    // Leading blank lines: kept, but they do not make the page hold something. Escape
    // codes on such a line stay in front of its line end; the line feed the text is read
    // as ending with adds no line end of its own.
    page_.append(line_);
    line_.clear();
    if (!last) page_.append(crlf);
  }

  std::string Take() && { return std::move(page_); }

 private:
  void newLine() {
    page_.append(crlf);
    ++pageLen_;
  }

  void moveLine() {
    page_.append(line_);
    pageLen_ += lineLen_;
    line_.clear();
    lineLen_ = 0;
  }

  const std::size_t width_;  // constant after construction
  std::string line_;
  std::string page_;
  std::size_t lineLen_ = 0;
  std::size_t pageLen_ = 0;
};

// One pass over the text. The current word is always a contiguous run of the input, so it
// is kept as a range and copied once, onto the line, when it ends.
std::string foldLong(std::string_view in, std::size_t width, bool convertHard) {
  Page page(in.size(), width);
  const char* const text = in.data();
  const std::size_t n = in.size();
  std::size_t i = 0;
  std::size_t wordStart = 0;
  std::size_t wordLen = 0;
  bool wordHard = false;
  bool lineStart = true;
  int escPos = -1;  // position in the current escape sequence; -1 outside one

  const auto endWord = [&](std::size_t end) {
    page.EndWord(in.substr(wordStart, end - wordStart), wordLen, wordHard);
    wordLen = 0;
    wordHard = false;
  };
  const auto lineFeed = [&](bool last) {
    page.LineFeed(lineStart, last);
    lineStart = true;
  };

  while (i < n) {
    const char c = text[i];
    if (escPos >= 0 && c != '\n') {
      // Escape sequences belong to the word but take no width. From the third character
      // on, a final byte (64 to 126) ends one; a new escape character starts over.
      if (c == esc) escPos = 0;
      char32_t rune = static_cast<unsigned char>(c);
      std::size_t size = 1;
      if (rune >= 0x80) {
        const Decoded d = DecodeAt(in, i);
        size = d.size;
        if (d.valid) rune = d.rune;
        if (convertHard && d.valid && d.rune == hardSpaceRune) wordHard = true;
      }
      ++escPos;
      if (escPos >= 3 && rune >= 64 && rune <= 126) escPos = -1;
      i += size;
      continue;
    }
    if (isPlain(c)) {
      const std::size_t run = 1 + plainRun(text + i + 1, n - i - 1);
      wordLen += run;
      lineStart = false;
      i += run;
      continue;
    }
    if (c == ' ') {
      if (lineStart) {
        ++wordLen;  // indentation belongs to the first word of the line
        ++i;
        continue;
      }
      endWord(i);
      wordStart = ++i;
      continue;
    }
    if (c == '\n') {
      // A line feed is a control character, never part of an escape sequence: taking it as
      // one would leave a bare "\n" in the output or, at the end, drop the last word.
      escPos = -1;
      endWord(i);
      lineFeed(false);
      wordStart = ++i;
      continue;
    }
    if (c == esc) {
      escPos = 1;
      ++i;
      continue;
    }
    // Non-ASCII: combining marks take no width; everything else, invalid bytes included,
    // is one character.
    const Decoded d = DecodeAt(in, i);
    i += d.size;
    if (d.valid && IsCombiningMark(d.rune)) continue;
    if (convertHard && d.valid && d.rune == hardSpaceRune) wordHard = true;
    ++wordLen;
    lineStart = false;
  }
  // The text is read as if it ended in one more line feed, which flushes the last line.
  endWord(n);
  lineFeed(true);
  return std::move(page).Take();
}

}  // namespace

std::string Fold(std::string_view in, std::ptrdiff_t width) {
  if (width < 1 || in.size() <= static_cast<std::size_t>(width)) return foldShort(in, true);
  return foldLong(in, static_cast<std::size_t>(width), true);
}

std::string FoldKeepingHardSpaces(std::string_view in, std::ptrdiff_t width) {
  if (width < 1 || in.size() <= static_cast<std::size_t>(width)) return foldShort(in, false);
  return foldLong(in, static_cast<std::size_t>(width), false);
}

}  // namespace text
