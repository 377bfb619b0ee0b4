/*
 * Creates and finds wielding attributes by forwarding to the UsageList template behind the alias.
 */
#include "attr/wielding.h"

#include <utility>

namespace attr {

std::shared_ptr<Wielding> NewWielding(std::vector<std::string> refs) {
  return Wielding::Of(std::move(refs));
}

has::Wielding& FindWielding(const Thing& thing) {
  return Wielding::Find(thing);
}

}  // namespace attr
