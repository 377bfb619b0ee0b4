// zonecheck [DIR]: loads the zones of data directory DIR (default "data") as the server
// does, writes the loader's log to standard error and a one-line summary to standard output,
// and exits with 1 when the loader reported any problem in the files, else 0.

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "attr/kinds.h"
#include "log/log.h"
#include "zones/world.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fputs("usage: zonecheck [DIR]\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = argc == 2 ? argv[1] : "data";

  logging::SetFormat(logging::Format::Short);
  std::size_t problems = 0;
  logging::SetSink([&problems](std::string_view line, std::size_t prefixLength) {
    std::string_view message = line.substr(prefixLength);
    if (message.ends_with('\n')) message.remove_suffix(1);
    if (zones::IsProblem(message)) ++problems;
    std::fwrite(line.data(), 1, line.size(), stderr);
  });

  attr::RegisterKinds();
  const auto world = zones::LoadFrom(dir);
  std::printf("%zu zones, %zu locations, %zu placed Things, %zu problems\n", world->zones.size(),
              world->LocationCount(), world->PlacedCount(), problems);
  return problems == 0 ? 0 : 1;
}
