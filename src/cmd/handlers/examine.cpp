/*
 * Shows the actor one Thing, nearby or carried, and lets others notice the look. The words must
 * resolve to a single Thing that neither it nor the location vetoes; each failure sends one
 * message and returns before ok is set. The actor's reply is then built up by appending to a
 * single message: descriptions first, then equipment for a Thing with a body, or the inventory's
 * list for one without. The Thing looked at and the observers are told last.
 */
#include "cmd/handlers/examine.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "attr/body.h"
#include "attr/description.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/vetoes.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/list.h"
#include "text/util.h"

namespace cmd::handlers {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

std::vector<std::string> namesOf(const std::vector<attr::ThingPtr>& things,
                                 std::string_view prefix = {}) {
  std::vector<std::string> names;
  for (const attr::ThingPtr& t : things) {
    names.push_back(std::string(prefix) + attr::FindName(*t).NameText("something"));
  }
  return names;
}

// Either spelling of the command can be vetoed, whichever one was typed.
has::VetoPtr vetoOf(const attr::Thing& actor, const attr::Thing& thing) {
  constexpr std::string_view words[] = {"EXAMINE", "EXAM"};
  return attr::CheckAllVetoes(thing, actor, words);
}

// What a Thing with a body wears, wields and holds, appended to the paragraph.
void appendEquipment(message::Buffer* out, const has::Body& body) {
  std::vector<std::string> worn = namesOf(body.Wearing());
  if (!worn.empty()) {
    // Sorting makes the sentence independent of the order in which the body returns its items.
    std::sort(worn.begin(), worn.end());
    message::Append(out, "They are wearing ", text::List(worn), ".");
  }
  const std::vector<attr::ThingPtr> wielded = body.Wielding();
  const std::vector<attr::ThingPtr> held = body.Holding();
  if (wielded.empty() && held.empty()) return;
  const bool both = !wielded.empty() && !held.empty();
  // With both kinds present each name carries its own verb, and sorting puts the held ones first:
  // "holding a torch", "wielding a sword". With one kind the verb is said once, by `label`, before
  // the whole list.
  std::vector<std::string> used = namesOf(wielded, both ? "wielding " : "");
  for (std::string& name : namesOf(held, both ? "holding " : "")) used.push_back(std::move(name));
  std::sort(used.begin(), used.end());
  const std::string_view label = both ? "" : (wielded.empty() ? "holding " : "wielding ");
  message::Append(out, "They are ", label, text::List(used), ".");
}

}  // namespace

void examine::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.empty()) {
    message::SendInfo(out, "You examine this and that, find nothing special.");
    return;
  }
  if (s.where == nullptr) return;
  const attr::Thing* location = s.where->Parent();

  const Things here = s.where->Everything();
  const Things carried = attr::FindInventory(*s.actor).Contents();
  const Matched matched = Match({.actor = s.actor.get()}, s.words, here, carried);
  // Words left over mean that the description was not read in full, so all of it is quoted back
  // and not just a part.
  if (!matched.words.empty() || matched.results.empty()) {
    message::SendBad(out, "You see no '", joined(s.words), "' to examine.");
    return;
  }
  const Result& first = matched.results.front();
  if (matched.results.size() == 1 && !first.Unknown.empty()) {
    message::SendBad(out, "You see no '", first.Unknown, "' to examine.");
    return;
  }
  if (matched.results.size() == 1 && !first.NotEnough.empty()) {
    message::SendBad(out, "There are not that many '", first.NotEnough, "' to examine.");
    return;
  }
  if (matched.results.size() > 1) {
    message::SendBad(out, "You can only examine one thing at a time.");
    return;
  }
  const attr::ThingPtr& thing = first.Thing;

  has::VetoPtr veto = vetoOf(*s.actor, *thing);
  // The location is asked only when the Thing itself raised no veto, so the Thing's message wins.
  if (veto == nullptr && location != nullptr) veto = vetoOf(*s.actor, *location);
  if (veto != nullptr) {
    message::SendBad(out, veto->Message());
    return;
  }

  // The ANSI reset ends the message's colour before the newline, so that the descriptions appended
  // below show as plain text.
  message::SendGood(out, "You examine ", attr::FindName(*thing).TheName("something"), ".",
                    "\033[0m", "\n");
  for (const has::Description* d : attr::FindAllDescription(*thing)) {
    message::Append(out, d->DescriptionText());
  }
  const has::Body& body = attr::FindBody(*thing);
  if (!body.Found()) {
    // Contents are listed only for a Thing without a body; for one with a body, the actor sees
    // what is in use but not what else it carries.
    if (const std::string list = attr::FindInventory(*thing).List(); !list.empty()) {
      message::Append(out, list);
    }
  } else {
    // EXAMINE ME: the actor is no other party of its own look, and is not told that it studies
    // itself.
    if (thing != s.actor) s.participant = thing;
    appendEquipment(out, body);
  }

  const std::string who = text::TitleFirst(attr::FindName(*s.actor).TheName("Someone"));
  message::SendInfo(s.msg.Participant.get(), who, " studies you.");
  const has::Inventory* in = attr::FindLocate(*thing).Where();
  const std::string what = attr::FindName(*thing).NameText("something");
  // A Thing with no inventory around it gets the plain wording, as does one that is not carried.
  if (in != nullptr && in->Carried()) {
    message::SendInfo(s.msg.Observer, who, " studies ", what, " they are carrying.");
  } else {
    message::SendInfo(s.msg.Observer, who, " studies ", what, ".");
  }
  s.ok = true;
}

}  // namespace cmd::handlers
