#pragma once
// A set of upper-cased words that many threads read while it may still be extended.

#include <initializer_list>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace text {

// Thread-safe: Add takes the lock exclusively, Contains shares it.
class Dictionary {
 public:
  Dictionary() = default;
  Dictionary(std::initializer_list<std::string_view> words);
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Inserts every word, upper-cased.
  void Add(std::initializer_list<std::string_view> words);
  void Add(std::string_view word);
  // Whether the upper-cased `word` is in the set.
  bool Contains(std::string_view word) const;

 private:
  mutable std::shared_mutex mu_;
  std::unordered_set<std::string> words_;  // Guarded by mu_.
};

}  // namespace text
