// A data directory of up to four zone files cut from arbitrary bytes: loading, linking and
// freeing the world must never crash or hang, whatever the files hold.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "attr/kinds.h"
#include "log/log.h"
#include "zones/world.h"

namespace {

// Where one file of the input ends and the next begins.
constexpr std::string_view fileBreak = "\n%%%%\n";
constexpr int maxFiles = 4;

std::filesystem::path dataDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("zones_fuzz." + std::to_string(getpid()));
    std::filesystem::create_directories(d / "zones");
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    logging::SetSink([](std::string_view, std::size_t) {});
    attr::RegisterKinds();
    return true;
  }();
  (void)ready;

  const std::filesystem::path zonesDir = dataDir() / "zones";
  std::filesystem::remove_all(zonesDir);
  std::filesystem::create_directories(zonesDir);
  std::string_view in(reinterpret_cast<const char*>(data), size);
  for (int n = 0; n < maxFiles && !in.empty(); ++n) {
    const std::size_t cut = n + 1 < maxFiles ? in.find(fileBreak) : std::string_view::npos;
    const std::string_view part = in.substr(0, cut);
    std::ofstream(zonesDir / ("z" + std::to_string(n) + ".kvz"), std::ios::binary)
        .write(part.data(), static_cast<std::streamsize>(part.size()));
    in = cut == std::string_view::npos ? std::string_view() : in.substr(cut + fileBreak.size());
  }
  auto world = zones::LoadFrom(dataDir());
  (void)world->PlacedCount();
  return 0;
}
