/*
 * Creates and finds wearable attributes by forwarding to the SlotItem template behind the alias.
 */
#include "attr/wearable.h"

#include <utility>

namespace attr {

std::shared_ptr<Wearable> NewWearable(std::vector<std::string> slots) {
  return Wearable::Of(std::move(slots));
}

has::Wearable& FindWearable(const Thing& thing) {
  return Wearable::Find(thing);
}

}  // namespace attr
