#include "cmd/handlers/wear.h"

#include "attr/wearable.h"
#include "cmd/handlers/equipment.h"

namespace cmd::handlers {
namespace {

const equipment wearing{
    "wear", " cannot be worn.", " starts wearing ",
    [](const attr::Thing& item) -> std::shared_ptr<const has::Slotable> {
      has::Wearable& attribute = attr::FindWearable(item);
      if (!attribute.Found()) return nullptr;
      // Not owned: the attribute is in the item's list, which the command's locks keep.
      return {std::shared_ptr<const has::Slotable>{}, &attribute};
    },
    [](has::Body& body, const attr::Thing& item) { return body.Wear(attr::FindWearable(item)); }};

}  // namespace

void wear::process(state& s) {
  Equip(s, wearing);
}

}  // namespace cmd::handlers
