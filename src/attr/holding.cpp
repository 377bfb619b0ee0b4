/*
 * Forwards making and finding a Holding to the static functions UsageList supplies.
 */
#include "attr/holding.h"

#include <utility>

namespace attr {

std::shared_ptr<Holding> NewHolding(std::vector<std::string> refs) {
  return Holding::Of(std::move(refs));
}

has::Holding& FindHolding(const Thing& thing) {
  return Holding::Find(thing);
}

}  // namespace attr
