/*
 * Fills the attribute registry with one prototype for each kind, the kind's absent object. Six
 * kinds are entered here directly with their field names, the others through Register functions
 * called in turn.
 */
#include "attr/kinds.h"

#include <mutex>

#include "attr/action.h"
#include "attr/alias.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/gender.h"
#include "attr/health.h"
#include "attr/internal/registry.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/narrative.h"
#include "attr/reset.h"
#include "attr/start.h"
#include "attr/writing.h"

namespace attr {

void RegisterKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  // A second caller on another thread waits here until the first has finished, so the registry is
  // full whenever RegisterKinds returns.
  std::call_once(once, [] {
    internal::AddMarshaler(Alias::Absent(), {"alias", "aliases"});
    internal::AddMarshaler(Description::Absent(), {"description"});
    internal::AddMarshaler(Gender::Absent(), {"gender"});
    internal::AddMarshaler(Name::Absent(), {"name"});
    internal::AddMarshaler(Narrative::Absent(), {"narrative"});
    internal::AddMarshaler(Writing::Absent(), {"writing"});
    // This one has a once flag of its own, so an earlier direct call does not enter its kinds
    // twice.
    RegisterInventoryKinds();
    RegisterWorldKinds();
    RegisterBodyKinds();
    RegisterActionKinds();
    RegisterResetKinds();
    RegisterDoorKinds();
    RegisterStartKinds();
    RegisterEquipmentKinds();
  });
}

}  // namespace attr
