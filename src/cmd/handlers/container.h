#pragma once
// The container PUT and TAKE name last (PUT BALL BAG, TAKE BALL BAG): both find it the same
// way, with refusals in their own words.
//
// Callers hold the locks of every inventory the candidates come from (see state.h).

#include <string>
#include <string_view>
#include <vector>

#include "attr/thing.h"
#include "has/inventory.h"

namespace cmd {
class state;
}  // namespace cmd

namespace cmd::handlers {

// A refusal of the container's description: `before`, the word or words, `after`.
struct refusalText {
  std::string_view before;
  std::string_view after;
};
// How PUT or TAKE refuses the container it is asked for. The "Alone" forms are for a
// description that leaves no words to name the items.
struct containerTexts {
  // For the description: words that name nothing, too few, or more than one Thing.
  refusalText unknownAlone, unknown, notEnoughAlone, notEnough;
  std::string_view severalAlone, several;
  // For the Thing it names, called by its TheName or else by its name ("something"): one that
  // holds things but is asked for alone, and one that holds nothing. A refusal that starts with
  // the name gives it a capital.
  bool byTheName;
  refusalText containerAlone, notContainerAlone, notContainer;
  // The word its vetoes are asked about: putting into it, taking out of it.
  std::string_view veto;
};
// The container named by the description at the end of the command's words, among what the
// actor carries and then everything where it is, with its inventory and the words left over
// for the items. Otherwise a null container, after telling the actor why (red) unless the actor
// is nowhere: words that name no single Thing, a Thing that is no container or is the only
// thing named, or a veto.
struct namedContainer {
  attr::ThingPtr thing;
  has::Inventory* inventory = nullptr;
  std::vector<std::string> words;
};
namedContainer findContainer(state& s, const containerTexts& texts);

}  // namespace cmd::handlers
