#include "attr/wieldable.h"

#include <utility>

#include "attr/body.h"
#include "attr/thing.h"

namespace attr {

std::shared_ptr<Wieldable> NewWieldable(std::vector<std::string> slots) {
  return std::make_shared<Wieldable>(std::make_shared<const Wieldable::Names>(std::move(slots)));
}

has::Wieldable& FindWieldable(const Thing& thing) {
  return thing.FindAttr<has::Wieldable>(Wieldable::Absent());
}

}  // namespace attr
