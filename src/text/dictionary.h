#pragma once
// A set of upper-cased words that many threads read while it may still be extended.

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>

#include "threads/mutex.h"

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
  mutable threads::SharedMutex mu_;
  std::unordered_set<std::string> words_ GUARDED_BY(mu_);
};

}  // namespace text
