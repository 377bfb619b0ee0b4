#pragma once
// How handlers refuse what a command names, telling the actor why (red): words that pick out
// no single Thing (nothing, too few or too many), words that name nothing the actor carries,
// and the first veto a row of Things has against the command. Refusals quote the words as
// Joined puts them, which speech uses too.
//
// Callers hold the locks of every inventory the candidate lists come from (see state.h).

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attr/thing.h"
#include "cmd/matcher.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

// The pieces joined by single spaces: the words of a refusal, the text a player speaks.
std::string Joined(const std::vector<std::string>& pieces);

// How a command refuses a description that picks out no single Thing: "You see no '<words>"
// and "There are not that many '<alias>", each followed by `tail`, or `several`.
struct oneThingTexts {
  std::string_view tail;     // "' here to open."
  std::string_view several;  // "You can only open one thing at a time."
  // Whether words that name nothing, or too few, are told before words left over: then a
  // refusal names only the word that names nothing, else every word of the command.
  bool failuresFirst = false;
};
// The single Thing `matched` (a Match of the command's words) names; otherwise null, after
// telling the actor why (red).
attr::ThingPtr OneThing(state& s, const Matched& matched, const oneThingTexts& texts);

// The single Thing that `s.words` names among `lists`, ME and SELF naming the actor (see
// Reading in matcher.h). Otherwise null, after telling the actor
// (red) "You see no '...' to <verb>.", "There are not that many '...' to <verb>." or, when the
// words name several, `several`.
attr::ThingPtr MatchOne(state& s, std::string_view verb, std::string_view several,
                        std::initializer_list<const Things*> lists);

// Whether `r` names nothing the actor carries, after telling the actor (red) "You have no '...'
// to <verb>." or "You don't have that many '...' to <verb>.".
bool RefusedCarried(state& s, const Result& r, std::string_view verb);

// Asks every veto checker of each Thing in turn (null ones skipped) about the actor doing one of
// `words`; the first veto found is told to the actor (red) and the answer is true.
bool Vetoed(state& s, std::initializer_list<const attr::Thing*> things,
            std::span<const std::string_view> words);
// The same with the command word as typed, or with `word`.
bool Vetoed(state& s, std::initializer_list<const attr::Thing*> things);
bool Vetoed(state& s, const attr::Thing& thing, std::string_view word);

}  // namespace cmd::handlers
