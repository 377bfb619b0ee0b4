/*
 * Supplies what is particular to holding, the wording and two callbacks, and leaves the rest of
 * the command to Equip.
 */
#include "cmd/handlers/hold.h"

#include "attr/holdable.h"
#include "cmd/handlers/equipment.h"

namespace cmd::handlers {
namespace {

const equipment holding{
    "hold", " cannot be held.", " starts holding ",
    [](const attr::Thing& item) -> std::shared_ptr<const has::Slotable> {
      // Absence is told by Found(), not by a null pointer, and is turned into null here for the
      // caller.
      std::shared_ptr<has::Holdable> holdable = attr::FindHoldable(item);
      if (!holdable->Found()) return nullptr;
      return holdable;
    },
    [](has::Body& body, const attr::Thing& item) { return body.Hold(*attr::FindHoldable(item)); }};

}  // namespace

void hold::process(state& s) {
  Equip(s, holding);
}

}  // namespace cmd::handlers
