/*
 * Turns the outcome of a match into one Thing or a message to the actor, and asks Things for their
 * vetoes. MatchOne does the matching and leaves the decision to OneThing; the two short forms of
 * Vetoed wrap a single word and call the full one. None of them sets s.ok, so after a refusal the
 * handler can simply return.
 */
#include "cmd/handlers/refusals.h"

#include "attr/vetoes.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {

std::string Joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

attr::ThingPtr OneThing(state& s, const Matched& matched, const oneThingTexts& texts) {
  message::Buffer* out = s.msg.Actor.get();
  const auto leftOver = [&] {
    // No results at all counts as a refusal here too, which is what makes front() valid at the end
    // of OneThing.
    if (matched.words.empty() && !matched.results.empty()) return false;
    message::SendBad(out, "You see no '", Joined(s.words), texts.tail);
    return true;
  };
  const auto failed = [&] {
    // Looks at a lone result only; with two results, one of them unknown, the actor is told
    // `several` instead.
    if (matched.results.size() != 1) return false;
    const Result& only = matched.results.front();
    if (!only.Unknown.empty()) {
      message::SendBad(out, "You see no '", only.Unknown, texts.tail);
      return true;
    }
    if (!only.NotEnough.empty()) {
      message::SendBad(out, "There are not that many '", only.NotEnough, texts.tail);
      return true;
    }
    return false;
  };
  // Stops at the first refusal, so the actor gets one message. If FOO BAR leaves BAR over and FOO
  // names nothing, failuresFirst quotes 'FOO', and the other order quotes 'FOO BAR'.
  if (texts.failuresFirst ? failed() || leftOver() : leftOver() || failed()) return nullptr;
  if (matched.results.size() > 1) {
    message::SendBad(out, texts.several);
    return nullptr;
  }
  return matched.results.front().Thing;
}

attr::ThingPtr MatchOne(state& s, std::string_view verb, std::string_view several,
                        std::initializer_list<const Things*> lists) {
  // Held in a named string because oneThingTexts only views its texts, and the view must last
  // through OneThing.
  const std::string tail = std::string("' to ").append(verb).append(".");
  return OneThing(s, MatchLists({.actor = s.actor.get()}, s.words, lists), {tail, several});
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
  const std::string_view word[] = {s.cmd};
  return Vetoed(s, things, word);
}

bool Vetoed(state& s, const attr::Thing& thing, std::string_view word) {
  const std::string_view words[] = {word};
  return Vetoed(s, {&thing}, words);
}

}  // namespace cmd::handlers
