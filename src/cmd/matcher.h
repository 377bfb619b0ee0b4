#pragma once
// The item matcher: turns the words of a command (upper-cased, stop words gone) into the
// Things they name among candidate lists, such as a location's contents and a player's
// inventory. One item description reads, in input order: an optional limit word (ALL, 2,
// 2ND, 2-3), any qualifiers (RED), then the alias (BALL). Descriptions are taken from the end
// of the words, so the last word is always an alias.
//
// Words that name nothing, or a limit that selects none of the Things named, come back as
// results rather than errors; handlers turn them into their own messages. How a command reads
// ME, SELF and a lone ALL is its Reading.
//
// Thread-safety: keeps no state between calls and only reads the candidates; the caller holds
// the locks of the inventories the lists come from.

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "attr/thing.h"

namespace cmd {

using Things = std::vector<attr::ThingPtr>;

// One answer of the matcher; exactly one field is set. Handlers use a Thing result as the
// Thing itself (r->UID(), *r); dereferencing a failure is a caller's bug.
struct Result {
  attr::ThingPtr Thing;   // the matched Thing; null for a failure
  std::string Unknown;    // the words that no candidate answers to, joined by spaces
  std::string NotEnough;  // the alias whose limit word selected none of its candidates

  attr::Thing* operator->() const;
  attr::Thing& operator*() const;
  operator const attr::ThingPtr&() const { return Thing; }  // NOLINT: stands in for the Thing
};

struct Matched {
  std::vector<Result> results;
  std::vector<std::string> words;  // the words before the description, for another match
};

// How a command reads its words beyond what the candidates answer to. The default reads
// them as aliases, limits and qualifiers only.
struct Reading {
  // Who typed the words: ME and SELF name it when it is among the candidates and no candidate
  // answers to the word itself. Players say GET ME or EXAMINE SELF and mean themselves, not
  // something of that name.
  const attr::Thing* actor = nullptr;
  // For commands that handle many items (GET, DROP, PUT, TAKE): ALL as the only word names
  // every candidate, less what the actor holds, wears or wields (a lone ALL never undresses
  // anyone), and may so name none at all. Otherwise a lone ALL is an alias like any word.
  bool everyItem = false;
};

// Whether `words` are ALL and nothing else, which a Reading with everyItem takes for every
// candidate.
bool NamesEveryItem(const std::vector<std::string>& words);

// The forms behind Match and MatchAll, with the lists given by address.
Matched MatchLists(const Reading& reading, const std::vector<std::string>& words,
                   std::initializer_list<const Things*> lists);
std::vector<Result> MatchAllLists(const Reading& reading, const std::vector<std::string>& words,
                                  std::initializer_list<const Things*> lists);

// Matches the one description at the end of `words` against the lists joined in order.
template <typename... Lists>
requires(std::same_as<Lists, Things>&&...) Matched
    Match(const Reading& reading, const std::vector<std::string>& words, const Lists&... lists) {
  return MatchLists(reading, words, {&lists...});
}
template <typename... Lists>
requires(std::same_as<Lists, Things>&&...) Matched
    Match(const std::vector<std::string>& words, const Lists&... lists) {
  return MatchLists(Reading{}, words, {&lists...});
}

// Matches every description in `words`. The results follow the descriptions in input order; a
// Thing named twice is listed once; adjacent words that name nothing make one Unknown result.
// Only a lone ALL read for every item can give no result at all.
template <typename... Lists>
requires(sizeof...(Lists) > 0 && (std::same_as<Lists, Things> && ...)) std::vector<Result> MatchAll(
    const Reading& reading, const std::vector<std::string>& words, const Lists&... lists) {
  return MatchAllLists(reading, words, {&lists...});
}
template <typename... Lists>
requires(sizeof...(Lists) > 0 && (std::same_as<Lists, Things> && ...)) std::vector<Result> MatchAll(
    const std::vector<std::string>& words, const Lists&... lists) {
  return MatchAllLists(Reading{}, words, {&lists...});
}

// `results` whose Thing is not already among `matches` (by identity), in order, then all of
// `matches`. A failure result holds no Thing and is always kept.
std::vector<Result> mergeUniqueResults(const std::vector<Result>& matches,
                                       const std::vector<Result>& results);

// The candidates a limit word selects: from index `first` (from 0) to `end` (exclusive;
// `all` for every one). A word that is no limit word gives {-1, -1}.
struct Limit {
  static constexpr int all = -1;
  int first;
  int end;
  bool operator==(const Limit&) const = default;
};
inline constexpr Limit noLimit{-1, -1};
Limit specialQualifier(std::string_view word);

// The number the leading decimal digits of `word` make, saturating at maxLimit, and how
// many digits there were (0 for a word that does not begin with a digit).
inline constexpr int maxLimit = 9'999'999;
struct Digits {
  int value;
  std::size_t count;
  bool operator==(const Digits&) const = default;
};
Digits leadingDigits(std::string_view word);

}  // namespace cmd
