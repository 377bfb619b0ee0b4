#pragma once
// The steps that need every zone at once: the void when nothing could be loaded, links
// between zones, dropping the records, the other sides of doors, and a start location for a
// world that names none.

#include "zones/world.h"

namespace zones {

// Makes the one-location world of the void and keeps it under "VOID".
void createVoid(World& world);
void linkupZones(World& world);
void detagLocations(World& world);
void checkDoorsHaveOtherSide(World& world);
// With locations but no start location anywhere, makes the first location of the first
// zone loaded a start location, with a warning.
void ensureStart(World& world);

}  // namespace zones
