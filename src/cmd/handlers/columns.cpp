/*
 * Lays sorted words out as a grid, one message a row. The longest word fixes the cell width, that
 * the columns, and those the rows.
 */
#include "cmd/handlers/columns.h"

#include <algorithm>
#include <string_view>

#include "message/buffer.h"

namespace cmd::handlers {
namespace {

constexpr std::size_t lineWidth = 80;
constexpr std::size_t gutter = 2;
// Folding keeps hard spaces together, so that the columns survive it.
constexpr std::string_view hardSpace = "\u2420";

}  // namespace

void SendColumns(message::Buffer* out, std::vector<std::string> words) {
  std::size_t longest = 0;
  for (const std::string& word : words) longest = std::max(longest, word.size());
  std::sort(words.begin(), words.end());
  // A longest word of 10 gives 80 / 12 = 6 columns; one of 79 would give 0, hence the minimum of
  // 1.
  const std::size_t columns = std::max<std::size_t>(1, lineWidth / (longest + gutter));
  const std::size_t rows = (words.size() + columns - 1) / columns;
  for (std::size_t r = 0; r < rows; ++r) {
    std::string line;
    // Seven words in 3 columns make 3 rows; row 0 takes words 0, 3 and 6.
    for (std::size_t at = r; at < words.size(); at += rows) {
      line += words[at];
      for (std::size_t pad = words[at].size(); pad < longest + gutter; ++pad) line += hardSpace;
    }
    message::Send(out, line);
  }
}

}  // namespace cmd::handlers
