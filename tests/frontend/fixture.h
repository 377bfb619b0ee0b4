#pragma once
// What the tests of the front end share: a data directory with players/, one start location
// with another player already there, connections whose output is captured, and the texts of
// the dialogue as the player reads them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "attr/kinds.h"
#include "attr/start.h"
#include "config/config.h"
#include "config/testing.h"
#include "frontend/digest.h"
#include "frontend/frontend.h"
#include "harness/world.h"
#include "log/connection.h"
#include "recordjar/recordjar.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace frontend::fixture {

inline constexpr std::string_view prompt = "\033[35m>";
inline constexpr std::string_view accountPrompt =
    "Enter your account ID or just press enter to create a new account, enter QUIT to leave "
    "the server:";
inline constexpr std::string_view passwordPrompt =
    "Enter the password for your account ID or just press enter to cancel:";
inline constexpr std::string_view incorrect = "Acount ID or password is incorrect.\n";
inline constexpr std::string_view menuText =
    "\n  Main Menu\n  ---------\n\n  1. Enter game\n  0. Quit\n\nSelect an option:";

inline std::string colored(std::string_view color, std::string_view text) {
  return std::string(color).append(text).append("\033[0m");
}
inline std::string red(std::string_view text) {
  return colored("\033[31m", text);
}
inline std::string yellow(std::string_view text) {
  return colored("\033[33m", text);
}
inline std::string green(std::string_view text) {
  return colored("\033[32m", text);
}

// The bytes of one delivery of the front end's buffer holding `messages`: one line each, a
// colour reset in front unless the text opens with a colour, and the magenta prompt.
inline std::string Shown(std::initializer_list<std::string_view> messages) {
  std::string text;
  bool first = true;
  for (const std::string_view m : messages) {
    if (!first) text += '\n';
    first = false;
    text += m;
  }
  if (!text.starts_with('\033') && !text.starts_with("\n\033")) text.insert(0, "\033[0m");
  return text + "\n" + std::string(prompt);
}

// One connection: a front end and the bytes it wrote.
class Connection {
 public:
  explicit Connection(std::uint64_t seq)
      : out(std::make_shared<harness::CaptureWriter>()),
        fe(frontend::New(logging::NewConn(seq), out)) {}

  // Sends one line and answers everything written since the last one.
  std::string Say(std::string_view line) {
    fe->Parse(line);
    return out->Take();
  }
  // Sends each line, forgetting what was written.
  void SayAll(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) Say(line);
  }

  std::shared_ptr<harness::CaptureWriter> out;
  std::unique_ptr<frontend> fe;
};

class FrontendTest : public ::testing::Test {
 protected:
  FrontendTest() {
    config::ResetDefaults();
    std::filesystem::create_directories(players);
    config::Server.DataDir = dir.Path().string();
    config::Server.Greeting = "Hello there.";
    attr::RegisterKinds();
    green_->Add(attr::NewStart());
  }
  ~FrontendTest() override { config::ResetDefaults(); }

  // A connection past the greeting, at the account prompt.
  std::unique_ptr<Connection> Connect() {
    auto c = std::make_unique<Connection>(++seq_);
    c->Say("");
    return c;
  }
  // A new account, its connection left at the menu.
  std::unique_ptr<Connection> Create(std::string_view id, std::string_view password,
                                     std::string_view name, std::string_view gender = "m") {
    auto c = Connect();
    c->SayAll({"", id, password, password, name});
    const std::string created = c->Say(gender);
    EXPECT_NE(created.find("Welcome " + std::string(name) + "!"), std::string::npos) << created;
    return c;
  }
  // A login, its connection left at the menu.
  std::unique_ptr<Connection> Login(std::string_view id, std::string_view password) {
    auto c = Connect();
    c->Say(id);
    const std::string welcome = c->Say(password);
    EXPECT_NE(welcome.find("Welcome back"), std::string::npos) << welcome;
    return c;
  }

  std::filesystem::path FileOf(std::string_view id) const {
    return players / (FileIdentifier(id) + ".kvz");
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  recordjar::Jar JarOf(std::string_view id) const {
    return recordjar::Read(std::string_view(ReadFile(FileOf(id))), "description");
  }
  // A player file for `id` with `password`: the account record, then `records` as written.
  void WriteAccount(std::string_view id, std::string_view password, std::string_view records) {
    const std::string salt = "salt-for-tests";
    const std::string digest = Base64URL(DigestOf(salt, password));
    dir.Write("players/" + FileIdentifier(id) + ".kvz",
              "Account: " + FileIdentifier(id) + "\nPassword: " + digest + "\nSalt: " + salt +
                  "\nCreated: Thu, 24 Dec 2026 12:25:26 +0000\n%%\n" + std::string(records));
  }

  // What the players in the location saw since last asked.
  std::string AliceSaw() { return world.Output(alice); }

  testing_support::LogCapture log;
  testing_support::TempDir dir;
  const std::filesystem::path players = dir.Path() / "players";
  harness::World world;
  attr::ThingPtr green_ = world.Location("The village green", "Grass.");
  attr::ThingPtr alice = world.Player("Alice", green_, {"ALICE"});

 private:
  std::uint64_t seq_ = 0;
};

}  // namespace frontend::fixture
