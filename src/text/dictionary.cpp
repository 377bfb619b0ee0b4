/*
 * Words are upper-cased both when stored and when looked up, so membership ignores case as far as
 * Upper folds it.
 */
#include "text/dictionary.h"

#include <utility>
#include <vector>

#include "text/unicode.h"

namespace text {

Dictionary::Dictionary(std::initializer_list<std::string_view> words) {
  Add(words);
}

void Dictionary::Add(std::initializer_list<std::string_view> words) {
  // Upper-case outside the lock so readers wait only for the inserts.
  std::vector<std::string> upper;
  upper.reserve(words.size());
  for (const std::string_view w : words) upper.push_back(Upper(w));
  const threads::MutexLock lock(mu_);
  // One lock spans the loop, so a reader sees the whole batch or none of it; a duplicate leaves
  // the set unchanged.
  for (auto& w : upper) words_.insert(std::move(w));
}

void Dictionary::Add(std::string_view word) {
  std::string upper = Upper(word);
  const threads::MutexLock lock(mu_);
  words_.insert(std::move(upper));
}

bool Dictionary::Contains(std::string_view word) const {
  const std::string upper = Upper(word);
  const threads::ReaderLock lock(mu_);
  return words_.contains(upper);
}

}  // namespace text
