// Arbitrary lines from a fresh connection: the greeting, account creation, logins against a
// small players directory, the menu and commands in the game, then the connection closing.
// Whatever arrives, the front end must answer or close, never crash, and leave no player in
// the world once closed.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>

#include "attr/description.h"
#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/start.h"
#include "attr/thing.h"
#include "cmd/handlers/handlers.h"
#include "config/config.h"
#include "frontend/frontend.h"
#include "log/connection.h"
#include "log/log.h"
#include "stats/players.h"

namespace {

class discardWriter final : public has::Writer {
 public:
  has::WriteResult Write(std::string_view bytes) override { return {bytes.size(), {}}; }
};

const auto writer = std::make_shared<discardWriter>();

// Feeds `lines` to a new front end until it closes, then closes it.
void session(std::string_view lines) {
  auto fe = frontend::frontend::New(logging::NewConn(1), writer);
  fe->Parse("");
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    if (fe->Parse(lines.substr(0, end)) != nullptr) break;
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
  }
  fe->Close();
}

struct setup {
  setup() {
    logging::SetSink([](std::string_view, std::size_t) {});
    char pattern[] = "/tmp/brenmor-fuzz-XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "players");
    config::Server.DataDir = dir.string();
    attr::RegisterKinds();
    cmd::handlers::Register();
    green = attr::Thing::New({attr::NewName("the green"), attr::NewDescription("Grass."),
                              attr::NewExits(), attr::NewInventory(), attr::NewStart()});
    attr::FindExits(*green).Link(attr::North, &attr::FindInventory(*green));
    // Two accounts the inputs may log in to: "fuzzer account" and "other account", each with
    // the password "fuzz password".
    for (const char* id : {"fuzzer account", "other account"}) {
      session(std::string("\n") + id + "\nfuzz password\nfuzz password\nFuzzy\nf\n0");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir / "players")) {
      kept.insert(entry.path());
    }
  }

  // Account creations of one input must not pile up over a long run.
  void tidy() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir / "players")) {
      if (!kept.contains(entry.path())) std::filesystem::remove_all(entry.path());
    }
  }

  std::filesystem::path dir;
  attr::ThingPtr green;
  std::set<std::filesystem::path> kept;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const setup* world = new setup;
  session(std::string_view(reinterpret_cast<const char*>(data), size));
  // Closing took the player out of the world and out of the list.
  if (stats::Len() != 0) __builtin_trap();
  world->tidy();
  return 0;
}
