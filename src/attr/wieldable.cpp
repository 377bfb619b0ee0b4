/*
 * Creates and finds wieldable attributes by forwarding to the SlotItem template behind the alias.
 */
#include "attr/wieldable.h"

#include <utility>

namespace attr {

std::shared_ptr<Wieldable> NewWieldable(std::vector<std::string> slots) {
  return Wieldable::Of(std::move(slots));
}

has::Wieldable& FindWieldable(const Thing& thing) {
  return Wieldable::Find(thing);
}

}  // namespace attr
