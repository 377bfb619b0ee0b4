/*
 * Picks out the one container a command's words end with, and leaves the words before it for the
 * items. Match reads the words, then findContainer turns down in order an unknown word, too few,
 * several Things, a Thing that cannot serve, and a veto. Each of these sends its message and
 * returns a null container, so a caller has only to test for null and stop.
 */
#include "cmd/handlers/container.h"

#include <utility>

#include "attr/inventory.h"
#include "attr/name.h"
#include "cmd/handlers/refusals.h"
#include "cmd/matcher.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/util.h"

namespace cmd::handlers {

namedContainer findContainer(state& s, const containerTexts& texts) {
  if (s.where == nullptr) return {};
  message::Buffer* out = s.msg.Actor.get();
  const Things carried = attr::FindInventory(*s.actor).Contents();
  const Things here = s.where->Everything();
  const Reading reading{.actor = s.actor.get()};
  Matched matched = Match(reading, s.words, carried, here);
  // PUT ALL BAG, TAKE ALL BOX: a leading ALL that the container's description took for its
  // limit names the items instead. As the limit it could only be refused: it names several
  // containers, or leaves no words for the items.
  if (matched.words.empty() && s.words.size() > 1 && s.words.front() == "ALL") {
    // For TAKE ALL BOX only BOX is matched again; ALL then goes back in front as the item words,
    // which makes `alone` false below.
    const std::vector<std::string> description(s.words.begin() + 1, s.words.end());
    matched = Match(reading, description, carried, here);
    matched.words.insert(matched.words.begin(), "ALL");
  }
  if (matched.results.empty()) return {};
  const bool alone = matched.words.empty();
  const Result& first = matched.results.front();
  const auto refuse = [out](const refusalText& text, std::string_view words) {
    message::SendBad(out, text.before, words, text.after);
    return namedContainer{};
  };
  if (!first.Unknown.empty()) {
    return refuse(alone ? texts.unknownAlone : texts.unknown, first.Unknown);
  }
  if (!first.NotEnough.empty()) {
    return refuse(alone ? texts.notEnoughAlone : texts.notEnough, first.NotEnough);
  }
  if (matched.results.size() > 1) {
    message::SendBad(out, alone ? texts.severalAlone : texts.several);
    return {};
  }

  // Only a single result with neither refusal set gets this far, which the dereference relies on.
  const attr::Thing& container = *first;
  const has::Name& names = attr::FindName(container);
  const std::string name =
      texts.byTheName ? names.TheName("something") : names.NameText("something");
  has::Inventory& inventory = attr::FindInventory(container);
  const auto refuseThing = [&](const refusalText& text) {
    return refuse(text, text.before.empty() ? text::TitleFirst(name) : name);
  };
  // A container named alone lacks items to act on; a Thing that holds nothing is refused either
  // way, in different words.
  if (alone && inventory.Found()) return refuseThing(texts.containerAlone);
  if (!inventory.Found()) {
    return refuseThing(alone ? texts.notContainerAlone : texts.notContainer);
  }
  if (Vetoed(s, container, texts.veto)) return {};
  return {first.Thing, &inventory, std::move(matched.words)};
}

}  // namespace cmd::handlers
