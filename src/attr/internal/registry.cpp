#include "attr/internal/registry.h"

#include <string>
#include <unordered_map>

#include "text/dictionary.h"
#include "text/unicode.h"

namespace attr::internal {
namespace {

// Written at start-up only, then read by any thread without a lock.
std::unordered_map<std::string, const has::Attribute*>& marshalers() {
  static auto* table = new std::unordered_map<std::string, const has::Attribute*>();
  return *table;
}

const text::Dictionary& ignoredFields() {
  static const auto* fields = new text::Dictionary{"location", "zonelinks"};
  return *fields;
}

}  // namespace

void AddMarshaler(const has::Attribute& prototype, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) marshalers()[text::Upper(name)] = &prototype;
}

const has::Attribute* Marshaler(std::string_view name) {
  const auto& table = marshalers();
  const auto it = table.find(std::string(name));
  return it == table.end() ? nullptr : it->second;
}

bool IgnoredField(std::string_view name) {
  return ignoredFields().Contains(name);
}

}  // namespace attr::internal
