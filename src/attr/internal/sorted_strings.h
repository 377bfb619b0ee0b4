#pragma once
// SortedStrings: a small set of strings kept in one sorted vector. An alias set holds a
// word or two; a tree of nodes would cost an allocation and some 50 bytes more per word.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace attr::internal {

class SortedStrings {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;

  // Adds `s` unless it is there already.
  void insert(std::string s) {
    auto at = std::lower_bound(words_.begin(), words_.end(), s);
    if (at != words_.end() && *at == s) return;
    words_.insert(at, std::move(s));
  }
  bool contains(std::string_view s) const {
    auto at = std::lower_bound(words_.begin(), words_.end(), s, std::less<>());
    return at != words_.end() && *at == s;
  }

  const_iterator begin() const { return words_.begin(); }
  const_iterator end() const { return words_.end(); }
  std::size_t size() const { return words_.size(); }
  bool empty() const { return words_.empty(); }

 private:
  std::vector<std::string> words_;  // ascending, no repeats
};

}  // namespace attr::internal
