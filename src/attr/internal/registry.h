#pragma once
// The registry from record-jar field names to attribute kinds, filled at start-up (before
// any file is read) and only read afterwards.

#include <memory>
#include <string_view>

#include "has/attribute.h"

namespace attr::internal {

// Enters `prototype` (the absent object of a kind) under each name, upper-cased; a later
// entry for a name replaces an earlier one. Start-up only.
void AddMarshaler(const has::Attribute& prototype, std::initializer_list<std::string_view> names);

// The prototype registered under the upper-cased `name`, or nullptr.
const has::Attribute* Marshaler(std::string_view name);

// Whether `name` (upper-cased) is a field that Things pass over because the zone loader
// reads it itself.
bool IgnoredField(std::string_view name);

}  // namespace attr::internal
