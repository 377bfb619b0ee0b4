#include "attr/internal/registry.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/unicode.h"

namespace attr::internal {
namespace {

struct nameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

using marshalerTable =
    std::unordered_map<std::string, const has::Attribute*, nameHash, std::equal_to<>>;

// Written at start-up only, then read by any thread without a lock; looked up by a view, so
// that reading a field costs no allocation.
marshalerTable& marshalers() {
  static auto* table = new marshalerTable();
  return *table;
}

// Fields the zone loader reads itself. A constant list rather than a dictionary with a lock:
// every field of every record asks, from every loading thread at once.
constexpr std::array<std::string_view, 2> ignoredFields{"LOCATION", "ZONELINKS"};

}  // namespace

void AddMarshaler(const has::Attribute& prototype, std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) marshalers()[text::Upper(name)] = &prototype;
}

const has::Attribute* Marshaler(std::string_view name) {
  const auto& table = marshalers();
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

bool IgnoredField(std::string_view name) {
  for (const std::string_view field : ignoredFields) {
    if (text::EqualAsciiUpper(name, field)) return true;
  }
  return false;
}

}  // namespace attr::internal
