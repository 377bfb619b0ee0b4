#pragma once
// What the tests of SAVE and QUIT share: a data directory with players/, a hall with Bob (a
// player with an account, a body and health) and Alice watching, and Bob's player file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "attr/body.h"
#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/player.h"
#include "config/config.h"
#include "config/testing.h"
#include "harness/world.h"
#include "recordjar/recordjar.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace cmd::handlers::fixture {

using harness::prompt;
using harness::World;

// What the actor reads: the text, the final line feed and the brief prompt.
inline std::string toActor(std::string_view text) {
  return std::string(text) + "\n" + std::string(prompt);
}

class PlayerFileTest : public ::testing::Test {
 protected:
  PlayerFileTest() {
    config::ResetDefaults();
    std::filesystem::create_directories(players);
    config::Server.DataDir = dir.Path().string();
    attr::RegisterKinds();
    attr::FindPlayer(*bob).SetAccountRecord({account, "digest", "salt", {}, {}});
    // Health that never ticks: no test waits for regeneration.
    const auto frozen = [] { return std::chrono::system_clock::time_point(std::chrono::hours(1)); };
    bob->Add({attr::NewPlayerBody(), attr::NewHealth(30, 30, 2, std::chrono::seconds(10), frozen)});
  }
  ~PlayerFileTest() override { config::ResetDefaults(); }

  std::filesystem::path File() const { return players / (account + ".kvz"); }
  std::filesystem::path Temporary() const { return players / (account + ".tmp"); }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  recordjar::Jar Saved() const {
    return recordjar::Read(std::string_view(ReadFile(File())), "description");
  }
  // Puts `thing` into `holder`, in play or out of it, holding the lock of where both are.
  static void Carry(const attr::ThingPtr& holder, const attr::ThingPtr& thing, bool inPlay = true) {
    has::Inventory& inventory = World::InventoryOf(holder);
    const attr::HeldLocks lock(inventory.Outermost());
    inventory.Add(thing);
    if (inPlay) inventory.Enable(thing);
  }

  testing_support::LogCapture log;
  testing_support::TempDir dir;
  const std::filesystem::path players = dir.Path() / "players";
  const std::string account = "0123456789abcdef0123456789abcdef";
  World world;
  attr::ThingPtr hall = world.Location("The hall", "A long hall.");
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
};

}  // namespace cmd::handlers::fixture
