#include "cmd/internal/stopwords.h"

#include <algorithm>
#include <array>

#include "text/unicode.h"

namespace cmd::internal {

namespace {

// Upper-cased. The list never changes once the server runs, so a constant table stands in
// for a locked dictionary: every command consults it, and a shared lock taken by every
// command on every core would be the one cache line they all fight over.
constexpr std::array<std::string_view, 11> stopWords = {"A",   "AN",   "FROM", "IN", "INTO", "OF",
                                                        "OUT", "SOME", "THE",  "TO", "WITH"};
constexpr std::size_t longestStopWord = 4;

}  // namespace

bool IsStopWord(std::string_view word) {
  if (text::IsAscii(word)) {
    if (word.size() > longestStopWord) return false;
    return std::any_of(stopWords.begin(), stopWords.end(),
                       [word](std::string_view stop) { return text::EqualAsciiUpper(word, stop); });
  }
  // A few non-ASCII letters upper-case to ASCII ones (U+017F long s is an S); match them as
  // a case-insensitive dictionary would.
  const std::string upper = text::Upper(word);
  return std::find(stopWords.begin(), stopWords.end(), upper) != stopWords.end();
}

std::vector<std::string> RemoveStopWords(std::span<const std::string_view> words) {
  std::vector<std::string> kept;
  kept.reserve(words.size());
  for (const std::string_view word : words) {
    if (!IsStopWord(word)) kept.emplace_back(word);
  }
  return kept;
}

}  // namespace cmd::internal
