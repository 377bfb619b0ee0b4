/*
 * Builds the sentence in one buffer reserved beforehand.
 */
#include "text/list.h"

namespace text {

std::string List(const std::vector<std::string>& items) {
  if (items.empty()) return {};
  if (items.size() == 1) return items.front();
  std::size_t size = 0;
  for (const auto& item : items) size += item.size() + 2;
  std::string out;
  // Each item counted one two-byte separator; " and " takes five, hence 3 more: "a", "b" reserve 9
  // for 7 bytes.
  out.reserve(size + 3);
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (i > 0) out.append(", ");
    out.append(items[i]);
  }
  out.append(" and ");
  out.append(items.back());
  return out;
}

}  // namespace text
