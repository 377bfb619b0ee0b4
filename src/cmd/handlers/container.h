#pragma once
// The container PUT and TAKE name last (PUT BALL BAG, TAKE BALL BAG), with the refusals of
// its description.
//
// Callers hold the locks of every inventory the candidates come from (see state.h).

#include <string>
#include <string_view>
#include <vector>

#include "attr/thing.h"
#include "cmd/matcher.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

// A refusal of the container's description: `before`, the word or words, `after`.
struct refusalText {
  std::string_view before;
  std::string_view after;
};
// How PUT or TAKE refuses the description of its container. The "Alone" forms are for a
// description that leaves no words to name the items.
struct containerTexts {
  refusalText unknownAlone, unknown, notEnoughAlone, notEnough;
  std::string_view severalAlone, several;
};
// The container named by the description at the end of the command's words, among what the
// actor carries and then everything where it is, with the words left over for the items; a
// null container after telling the actor why (red).
struct namedContainer {
  attr::ThingPtr thing;
  std::vector<std::string> words;
};
namedContainer matchContainer(state& s, const containerTexts& texts);

}  // namespace cmd::handlers
