#include "cmd/matcher.h"

#include <algorithm>
#include <cassert>
#include <span>
#include <unordered_set>
#include <utility>

#include "attr/alias.h"
#include "attr/body.h"
#include "has/alias.h"

namespace cmd {

attr::Thing* Result::operator->() const {
  assert(Thing != nullptr && "a failure result holds no Thing");
  return Thing.get();
}

attr::Thing& Result::operator*() const {
  return *operator->();
}

Digits leadingDigits(std::string_view word) {
  Digits d{0, 0};
  for (; d.count < word.size() && word[d.count] >= '0' && word[d.count] <= '9'; ++d.count) {
    const int digit = word[d.count] - '0';
    // Saturate rather than overflow: a typed 99999999999999999999TH is just "very many".
    d.value = d.value > (maxLimit - digit) / 10 ? maxLimit : d.value * 10 + digit;
  }
  return d;
}

bool NamesEveryItem(const std::vector<std::string>& words) {
  return words.size() == 1 && words.front() == "ALL";
}

Limit specialQualifier(std::string_view word) {
  if (word == "ALL") return {0, Limit::all};
  const Digits n = leadingDigits(word);
  if (n.count == 0) return noLimit;
  const std::string_view rest = word.substr(n.count);
  if (rest.empty()) return {0, n.value};
  // The suffix need not agree with the number: 1TH and 2ST are both fine.
  if (rest == "ST" || rest == "ND" || rest == "RD" || rest == "TH") return {n.value - 1, n.value};
  if (rest.front() == '-') {
    const Digits m = leadingDigits(rest.substr(1));
    if (m.count > 0 && m.count == rest.size() - 1) {
      return {std::min(n.value, m.value) - 1, std::max(n.value, m.value)};
    }
  }
  return noLimit;
}

std::vector<Result> mergeUniqueResults(const std::vector<Result>& matches,
                                       const std::vector<Result>& results) {
  std::unordered_set<const attr::Thing*> present;
  for (const Result& m : matches) {
    if (m.Thing != nullptr) present.insert(m.Thing.get());
  }
  std::vector<Result> merged;
  merged.reserve(results.size() + matches.size());
  for (const Result& r : results) {
    if (r.Thing == nullptr || !present.contains(r.Thing.get())) merged.push_back(r);
  }
  merged.insert(merged.end(), matches.begin(), matches.end());
  return merged;
}

namespace {

using Candidates = std::vector<const attr::ThingPtr*>;

// The lists joined in order, each in its own order. The lists outlive the match.
Candidates join(std::initializer_list<const Things*> lists) {
  std::size_t total = 0;
  for (const Things* list : lists) total += list->size();
  Candidates joined;
  joined.reserve(total);
  for (const Things* list : lists) {
    for (const attr::ThingPtr& t : *list) {
      if (t != nullptr) joined.push_back(&t);
    }
  }
  return joined;
}

// The working state of one match. Words are consumed from the end; what is left of them is
// always a prefix of the caller's words.
class matcher {
 public:
  matcher(std::span<const std::string> words, const Candidates& candidates,
          const attr::Thing* actor)
      : words_(words), candidates_(candidates), actor_(actor) {}

  std::vector<Result> run() {
    if (!subsetAlias()) return {Result{nullptr, alias_, {}}};
    subsetQualifiers();
    if (!subsetLimits()) return {Result{nullptr, {}, alias_}};
    return subsetAsResults();
  }
  std::size_t wordsLeft() const { return words_.size(); }

 private:
  const std::string& nextWord() const { return words_.back(); }
  void deleteWord() { words_ = words_.first(words_.size() - 1); }

  // Takes the last word as the alias and keeps the candidates that answer to it; ME and SELF,
  // when nothing answers to them, keep the actor.
  bool subsetAlias() {
    alias_ = nextWord();
    deleteWord();
    for (const attr::ThingPtr* t : candidates_) {
      has::Alias& a = attr::FindAlias(**t);
      if (!a.HasAlias(alias_)) continue;
      things_.push_back(t);
      aliases_.push_back(&a);
    }
    if (things_.empty() && actor_ != nullptr && (alias_ == "ME" || alias_ == "SELF")) {
      const auto self =
          std::find_if(candidates_.begin(), candidates_.end(),
                       [this](const attr::ThingPtr* t) { return t->get() == actor_; });
      if (self != candidates_.end()) {
        things_.push_back(*self);
        aliases_.push_back(&attr::FindAlias(***self));
      }
    }
    return !things_.empty();
  }

  // Narrows by qualifiers while the next word selects at least one candidate; a word that
  // selects none stays for the limit or the next description.
  void subsetQualifiers() {
    std::vector<const attr::ThingPtr*> things;
    std::vector<has::Alias*> aliases;
    while (!words_.empty()) {
      const std::string& qualifier = nextWord();
      things.clear();
      aliases.clear();
      for (std::size_t i = 0; i < things_.size(); ++i) {
        if (aliases_[i]->HasQualifierForAlias(alias_, qualifier) ||
            aliases_[i]->HasQualifier(qualifier)) {
          things.push_back(things_[i]);
          aliases.push_back(aliases_[i]);
        }
      }
      if (things.empty()) return;
      deleteWord();
      things_.swap(things);
      aliases_.swap(aliases);
    }
  }

  // Applies a limit word, if the next word is one; without one only the first candidate
  // counts. False when the limit leaves nothing.
  bool subsetLimits() {
    const Limit limit = words_.empty() ? noLimit : specialQualifier(nextWord());
    if (limit == noLimit) {
      keep(0, 1);
      return true;
    }
    deleteWord();
    const std::size_t count = things_.size();
    const std::size_t first = static_cast<std::size_t>(std::max(limit.first, 0));
    const std::size_t end =
        limit.end == Limit::all ? count : std::min(static_cast<std::size_t>(limit.end), count);
    if (count < first) {
      keep(0, 0);
    } else {
      keep(first, std::max(first, end));
    }
    return !things_.empty();
  }

  std::vector<Result> subsetAsResults() const {
    std::vector<Result> results;
    results.reserve(things_.size());
    for (const attr::ThingPtr* t : things_) results.push_back(Result{*t, {}, {}});
    return results;
  }

  void keep(std::size_t first, std::size_t end) {
    things_.erase(things_.begin() + static_cast<std::ptrdiff_t>(end), things_.end());
    things_.erase(things_.begin(), things_.begin() + static_cast<std::ptrdiff_t>(first));
    aliases_.erase(aliases_.begin() + static_cast<std::ptrdiff_t>(end), aliases_.end());
    aliases_.erase(aliases_.begin(), aliases_.begin() + static_cast<std::ptrdiff_t>(first));
  }

  std::span<const std::string> words_;
  std::string alias_;
  std::vector<const attr::ThingPtr*> things_;
  std::vector<has::Alias*> aliases_;  // beside things_
  const Candidates& candidates_;
  const attr::Thing* actor_;  // whom ME and SELF name; null for nobody
};

// Matches the description at the end of `words` and shortens `words` to what is before it.
std::vector<Result> matchOne(std::span<const std::string>& words, const Candidates& candidates,
                             const attr::Thing* actor) {
  if (words.empty()) return {};
  matcher m(words, candidates, actor);
  std::vector<Result> results = m.run();
  words = words.first(m.wordsLeft());
  return results;
}

// Every candidate once, in order, less what the actor's body uses.
std::vector<Result> everyItem(const Candidates& candidates, const attr::Thing* actor) {
  const has::Body& body = actor == nullptr ? attr::Body::Absent() : attr::FindBody(*actor);
  std::unordered_set<const attr::Thing*> seen;
  std::vector<Result> results;
  results.reserve(candidates.size());
  for (const attr::ThingPtr* t : candidates) {
    if (body.Using(**t) || !seen.insert(t->get()).second) continue;
    results.push_back(Result{*t, {}, {}});
  }
  return results;
}

}  // namespace

Matched MatchLists(const Reading& reading, const std::vector<std::string>& words,
                   std::initializer_list<const Things*> lists) {
  if (reading.everyItem && NamesEveryItem(words)) {
    return {everyItem(join(lists), reading.actor), {}};
  }
  std::span<const std::string> left(words);
  std::vector<Result> results = matchOne(left, join(lists), reading.actor);
  return {std::move(results), std::vector<std::string>(left.begin(), left.end())};
}

std::vector<Result> MatchAllLists(const Reading& reading, const std::vector<std::string>& words,
                                  std::initializer_list<const Things*> lists) {
  assert(lists.size() > 0 && "MatchAll needs at least one candidate list");
  const Candidates candidates = join(lists);
  if (reading.everyItem && NamesEveryItem(words)) return everyItem(candidates, reading.actor);
  std::span<const std::string> left(words);
  std::vector<Result> results = matchOne(left, candidates, reading.actor);
  while (!left.empty()) {
    std::vector<Result> found = matchOne(left, candidates, reading.actor);
    if (found.front().Thing != nullptr) {
      results = mergeUniqueResults(results, found);
    } else if (!found.front().Unknown.empty() && !results.front().Unknown.empty()) {
      // Adjacent words that name nothing make one report, in input order.
      results.front().Unknown = found.front().Unknown + " " + results.front().Unknown;
    } else {
      results.insert(results.begin(), std::move(found.front()));
    }
  }
  return results;
}

}  // namespace cmd
