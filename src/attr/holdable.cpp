#include "attr/holdable.h"

#include <utility>

#include "attr/body.h"
#include "attr/thing.h"

namespace attr {

std::shared_ptr<Holdable> NewHoldable(std::vector<std::string> slots) {
  return Holdable::Of(std::move(slots));
}

std::shared_ptr<has::Holdable> FindHoldable(const Thing& thing) {
  has::Holdable& found = Holdable::Find(thing);
  // Not owned: the attribute belongs to the Thing (or is the immortal absent object).
  if (found.Found() || FindBody(thing).Found()) return {std::shared_ptr<void>{}, &found};
  // Any plain object fits in one hand. The default stays out of the Thing's list, so it is
  // no veto checker of it; its parent is the Thing only so that a body can find the item.
  std::shared_ptr<Holdable> hand = NewHoldable({"HAND"});
  hand->SetParent(const_cast<Thing*>(&thing));
  return hand;
}

}  // namespace attr
