#include "cmd/handlers/wield.h"

#include "attr/wieldable.h"
#include "cmd/handlers/equipment.h"

namespace cmd::handlers {
namespace {

const equipment wielding{
    "wield", " cannot be wielded.", " starts wielding ",
    [](const attr::Thing& item) -> std::shared_ptr<const has::Slotable> {
      has::Wieldable& attribute = attr::FindWieldable(item);
      if (!attribute.Found()) return nullptr;
      // Not owned: the attribute is in the item's list, which the command's locks keep.
      return {std::shared_ptr<const has::Slotable>{}, &attribute};
    },
    [](has::Body& body, const attr::Thing& item) { return body.Wield(attr::FindWieldable(item)); }};

}  // namespace

void wield::process(state& s) {
  Equip(s, wielding);
}

}  // namespace cmd::handlers
