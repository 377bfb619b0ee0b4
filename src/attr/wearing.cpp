/*
 * Creates and finds wearing attributes by forwarding to the UsageList template behind the alias.
 */
#include "attr/wearing.h"

#include <utility>

namespace attr {

std::shared_ptr<Wearing> NewWearing(std::vector<std::string> refs) {
  return Wearing::Of(std::move(refs));
}

has::Wearing& FindWearing(const Thing& thing) {
  return Wearing::Find(thing);
}

}  // namespace attr
