#include "attr/wearable.h"

#include <utility>

#include "attr/body.h"
#include "attr/thing.h"

namespace attr {

std::shared_ptr<Wearable> NewWearable(std::vector<std::string> slots) {
  return std::make_shared<Wearable>(std::make_shared<const Wearable::Names>(std::move(slots)));
}

has::Wearable& FindWearable(const Thing& thing) {
  return thing.FindAttr<has::Wearable>(Wearable::Absent());
}

}  // namespace attr
