/*
 * Turns what the matcher and the veto checkers answer into refusals in the actor's message buffer.
 * A null Thing or a true answer means the actor has already been told why, so the calling handler
 * has only to stop.
 */
#include "cmd/pick.h"

#include "attr/vetoes.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd {

std::string Joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) {
    // Tests the text so far, not the position: {"", "A"} gives "A", while {"A", "", "B"} keeps two
    // spaces.
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

attr::ThingPtr MatchOne(state& s, std::string_view verb, std::string_view several,
                        std::initializer_list<const Things*> lists) {
  message::Buffer* out = s.msg.Actor.get();
  const Matched matched = matchLists(s.words, lists);
  // Words left over mean the description covered only part of the input, so the refusal quotes all
  // of it. Ruling out empty results here also keeps front() below valid.
  if (!matched.words.empty() || matched.results.empty()) {
    message::SendBad(out, "You see no '", Joined(s.words), "' to ", verb, ".");
    return nullptr;
  }
  if (matched.results.size() > 1) {
    message::SendBad(out, several);
    return nullptr;
  }
  const Result& only = matched.results.front();
  if (!only.Unknown.empty()) {
    message::SendBad(out, "You see no '", only.Unknown, "' to ", verb, ".");
    return nullptr;
  }
  if (!only.NotEnough.empty()) {
    message::SendBad(out, "There are not that many '", only.NotEnough, "' to ", verb, ".");
    return nullptr;
  }
  return only.Thing;
}

bool RefusedCarried(state& s, const Result& r, std::string_view verb) {
  if (!r.Unknown.empty()) {
    message::SendBad(s.msg.Actor.get(), "You have no '", r.Unknown, "' to ", verb, ".");
    return true;
  }
  if (!r.NotEnough.empty()) {
    message::SendBad(s.msg.Actor.get(), "You don't have that many '", r.NotEnough, "' to ", verb,
                     ".");
    return true;
  }
  // Exactly one field of a Result is set, so the caller may now use r as a Thing.
  return false;
}

bool Vetoed(state& s, std::initializer_list<const attr::Thing*> things,
            std::span<const std::string_view> words) {
  for (const attr::Thing* t : things) {
    if (t == nullptr) continue;
    if (const has::VetoPtr veto = attr::CheckAllVetoes(*t, *s.actor, words)) {
      message::SendBad(s.msg.Actor.get(), veto->Message());
      return true;
    }
  }
  return false;
}

bool Vetoed(state& s, std::initializer_list<const attr::Thing*> things) {
  // The span only borrows this array, which lives until the call returns.
  const std::string_view word[] = {s.cmd};
  return Vetoed(s, things, word);
}

}  // namespace cmd
