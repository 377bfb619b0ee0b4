#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "attr/exits.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/files.h"
#include "recordjar/recordjar.h"
#include "text/color.h"
#include "text/unfold.h"
#include "zones/zone.h"

namespace zones {

namespace {

// A zone file larger than this is refused rather than read whole into memory.
constexpr std::size_t maxFileBytes = 256UL * 1024 * 1024;

// Files a Thing under its reference; a duplicate replaces the earlier one, which is freed so
// that nothing it registered (a start location, say) outlives it.
void file(thingMap& map, std::string ref, taggedThing tagged) {
  auto [it, added] = map.try_emplace(std::move(ref), std::move(tagged));
  if (added) return;
  it->second.thing->Free();
  it->second = std::move(tagged);
}

}  // namespace

zone loadZone(const std::filesystem::path& path, const std::string& defaultRef) {
  const std::string base = path.filename().string();
  zone z;
  z.ref = defaultRef;
  z.name = "Unknown";

  std::string bytes;
  {
    recordjar::WholeFile read = recordjar::ReadWhole(path, maxFileBytes);
    if (!read.ok) {
      logging::Printf("Error {} {}: {}", read.closing ? "closing" : "loading", base, read.error);
      return z;
    }
    bytes = std::move(read.bytes);
  }
  recordjar::Jar jar = recordjar::Read(std::string_view(bytes), "description");
  bytes = {};
  if (jar.empty()) {
    logging::Printf("Ignoring empty zone: {}", base);
    return z;
  }

  std::size_t first = 0;
  if (const auto name = jar.front().Get("ZONE")) {
    z.name = recordjar::decode::Bytes(*name);
    if (const auto ref = jar.front().Get("REF")) z.ref = recordjar::decode::Keyword(*ref);
    if (const auto disabled = jar.front().Get("DISABLED");
        disabled && recordjar::decode::Boolean(*disabled)) {
      logging::Printf("Disabled {}: {} ({})", base, z.name, z.ref);
      return z;
    }
    first = 1;
  }
  if (first == jar.size()) {
    logging::Printf("Ignoring empty zone: {}", base);
    return z;
  }

  logging::Printf("Loading {}: {} ({})", base, z.name, z.ref);
  z.locations.reserve(jar.size());
  z.store.reserve(jar.size());
  for (std::size_t at = first; at < jar.size(); ++at) {
    const auto i = static_cast<std::int64_t>(at - first);
    recordjar::Record& record = jar[at];
    const auto refField = record.Get("REF");
    if (!refField) {
      logging::Printf("[Record {}]: Not added to zone, no reference found", i);
      continue;
    }
    std::string ref = recordjar::decode::Keyword(*refField);
    // A world builder's [RED] means red: the texts players see get their colour codes now.
    if (const auto writing = record.Get("WRITING");
        writing && writing->find(']') != std::string_view::npos) {
      record.Set("WRITING", text::Colorize(*writing));
    }
    // Every Thing of a zone gets a description, unfolded, and empty where its record has
    // none.
    attr::ThingPtr thing = attr::Thing::New();
    thing->Unmarshal(i, record, text::Colorize(text::Unfold(record.Value("DESCRIPTION"))));

    if (attr::FindExits(*thing).Found()) {
      if (z.locations.contains(ref)) {
        logging::Printf("[Record {}] Warning: overwriting duplicate location reference {}", i, ref);
        file(z.locations, std::move(ref), {std::move(thing), std::move(record)});
        continue;
      }
      z.locationOrder.push_back(ref);
      const auto filed =
          z.locations.try_emplace(std::move(ref), taggedThing{std::move(thing), std::move(record)});
      z.inRecordOrder.push_back(&*filed.first);
      continue;
    }
    if (z.store.contains(ref)) {
      logging::Printf("[Record {}] Warning: overwriting duplicate reference {}", i, ref);
    }
    thing->NotUnique();
    file(z.store, std::move(ref), {std::move(thing), std::move(record)});
  }
  assemble(z);
  logging::Printf("Loaded {}: {} ({})", base, z.name, z.ref);
  return z;
}

}  // namespace zones
