#include "cmd/handlers/container.h"

#include "attr/inventory.h"
#include "cmd/state.h"
#include "message/buffer.h"

namespace cmd::handlers {

namedContainer matchContainer(state& s, const containerTexts& texts) {
  message::Buffer* out = s.msg.Actor.get();
  const Things carried = attr::FindInventory(*s.actor).Contents();
  const Things here = s.where == nullptr ? Things{} : s.where->Everything();
  Matched matched = Match(s.words, carried, here);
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
  return {first.Thing, std::move(matched.words)};
}

}  // namespace cmd::handlers
