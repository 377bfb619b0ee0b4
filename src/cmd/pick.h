#pragma once
// What the commands that name Things share: the one Thing a command is about, with the
// refusals for words that name nothing, too few or too many; the refusals for a description
// of something the actor carries; and the first veto a row of Things has against the command.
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

// The pieces joined by single spaces: the words of a refusal, the text a player speaks.
std::string Joined(const std::vector<std::string>& pieces);

// The single Thing that `s.words` names among `lists`. Otherwise null, after telling the actor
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
// The same with the command word as typed.
bool Vetoed(state& s, std::initializer_list<const attr::Thing*> things);

}  // namespace cmd
