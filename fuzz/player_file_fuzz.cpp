// A player file cut from arbitrary bytes, as a damaged or hand-edited file would be: reading
// it and building the player must never crash, loop or put a Thing in two places.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/thing.h"
#include "log/log.h"
#include "playerfile/records.h"
#include "recordjar/recordjar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    logging::SetSink([](std::string_view, std::size_t) {});
    attr::RegisterKinds();
    return true;
  }();
  static_cast<void>(ready);
  const recordjar::Jar jar =
      recordjar::Read(std::string_view(reinterpret_cast<const char*>(data), size), "description");
  if (jar.size() < 2) return 0;
  const attr::ThingPtr player = playerfile::AssemblePlayer(jar, 1);
  if (player != nullptr) player->Free();
  return 0;
}
