#include "text/color.h"

#include <array>
#include <cstring>
#include <utility>

namespace text {
namespace {

struct ColorEntry {
  std::string_view placeholder;
  std::string_view code;
};

// BROWN and YELLOW (and their backgrounds) are the same code: the classic terminal "brown"
// is what ANSI calls yellow, and older data files use either name.
constexpr std::array<ColorEntry, 21> colorTable{{
    {"[RESET]", "\033[0m"},      {"[BOLD]", "\033[1m"},      {"[NORMAL]", "\033[22m"},
    {"[BLACK]", "\033[30m"},     {"[RED]", "\033[31m"},      {"[GREEN]", "\033[32m"},
    {"[BROWN]", "\033[33m"},     {"[YELLOW]", "\033[33m"},   {"[BLUE]", "\033[34m"},
    {"[MAGENTA]", "\033[35m"},   {"[CYAN]", "\033[36m"},     {"[WHITE]", "\033[37m"},
    {"[BGBLACK]", "\033[40m"},   {"[BGRED]", "\033[41m"},    {"[BGGREEN]", "\033[42m"},
    {"[BGBROWN]", "\033[43m"},   {"[BGYELLOW]", "\033[43m"}, {"[BGBLUE]", "\033[44m"},
    {"[BGMAGENTA]", "\033[45m"}, {"[BGCYAN]", "\033[46m"},   {"[BGWHITE]", "\033[47m"},
}};

constexpr std::size_t longestPlaceholder() {
  std::size_t n = 0;
  for (const auto& e : colorTable) n = e.placeholder.size() > n ? e.placeholder.size() : n;
  return n;
}

// The code for the placeholder that starts with the "[" at `text`, if any.
const ColorEntry* findPlaceholder(std::string_view text) {
  const std::size_t close = text.substr(0, longestPlaceholder()).find(']');
  if (close == std::string_view::npos) return nullptr;
  const std::string_view candidate = text.substr(0, close + 1);
  for (const auto& e : colorTable) {
    if (e.placeholder == candidate) return &e;
  }
  return nullptr;
}

}  // namespace

// Placeholders start with "[" and end with the first "]" after it, so two occurrences never
// overlap and no code (which holds no "]") can complete a new one: one left-to-right pass
// gives the same text as replacing each placeholder in turn.
std::string Colorize(std::string_view in) {
  if (in.find(']') == std::string_view::npos) return std::string(in);
  std::string out;
  out.reserve(in.size());
  std::size_t done = 0;
  for (std::size_t open = in.find('['); open != std::string_view::npos;
       open = in.find('[', open + 1)) {
    const ColorEntry* e = findPlaceholder(in.substr(open));
    if (e == nullptr) continue;
    out.append(in.substr(done, open - done));
    out.append(e->code);
    done = open + e->placeholder.size();
    open = done - 1;
  }
  out.append(in.substr(done));
  return out;
}

}  // namespace text
