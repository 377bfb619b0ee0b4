/*
 * Checks how the settings are found, read and applied: where BRENMOR_DIR leads openConfig, what
 * Load makes of the file's first record, what it logs on the way and how filesystemCheck judges a
 * data directory. The settings are globals of the process, so the fixture resets them around each
 * test. Most tests go through loadFile, which writes config.kvz, points the variable at its
 * directory and calls Load; they then compare the globals and the captured log. The tests about
 * locating a file set the variable themselves and work on the directories they have prepared.
 */
#include "config/config.h"
#include "config/testing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace config {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing_support::LogCapture;
using testing_support::ScopedCwd;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Every test starts from the defaults and the long log format, and leaves them so.
class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest() {
    ResetDefaults();
    logging::SetFormat(logging::Format::Long);
  }
  ~ConfigTest() override {
    ResetDefaults();
    // A Load that finds a file ends by switching to the short format unless Debug.LongLog is set,
    // and a test run later in the same process would inherit that.
    logging::SetFormat(logging::Format::Long);
  }

  // Runs Load with `contents` as the configuration file of a fresh data directory.
  void loadFile(std::string_view contents) {
    const fs::path file = dir_.Write("config.kvz", contents);
    // Names the directory and not the file, so each use also relies on Load looking for config.kvz
    // in it. The variable is set only while Load runs.
    ScopedEnv env("BRENMOR_DIR", dir_.Path().c_str());
    Load();
  }

  // One directory per test, not per load: a second loadFile in the same test writes over the first
  // file.
  TempDir dir_;
  LogCapture log_;
};

TEST_F(ConfigTest, LocatesTheFileFromTheEnvironment) {
  // The working directory holds data/, the other directory plays /srv/game.
  TempDir work;
  // Values without a directory are resolved against data/ below the working directory, so the test
  // has to move there.
  ScopedCwd cwd(work.Path());
  const std::string srv = dir_.Path().string();
  work.Write("data/config.kvz", "");
  work.Write("data/test.kvz", "");
  dir_.Write("config.kvz", "");
  dir_.Write("test.kvz", "");
  dir_.Write("none/config.kvz", "");
  // This name is a directory. If the extension were matched without regard to case, openConfig
  // would try to read it as the file itself.
  dir_.Write("TEST.KVZ/config.kvz", "");
  const std::string data = (work.Path() / "data").string();
  struct Case {
    const char* value;
    std::string want;
  } cases[] = {
      {nullptr, data + "/config.kvz"},
      {"", data + "/config.kvz"},
      {"X", srv + "/config.kvz"},         // a directory: /srv/game
      {"X/", srv + "/config.kvz"},        // with a trailing separator
      {"X/test.kvz", srv + "/test.kvz"},  // a file ending in .kvz
      {"test.kvz", data + "/test.kvz"},   // a bare file name is looked for in data/
      {"X/none", srv + "/none/config.kvz"},
      {"X/TEST.KVZ", srv + "/TEST.KVZ/config.kvz"},  // the extension test is case-sensitive
  };
  for (const auto& c : cases) {
    std::string value = c.value == nullptr ? "" : c.value;
    // A leading X is replaced by the path of the temporary directory, which is not known when the
    // table is written: "X/none" becomes that path followed by "/none". "test.kvz" has no X and
    // stays a bare name.
    if (value.starts_with("X")) value.replace(0, 1, srv);
    // The null pointer is passed on as it is, to keep an unset variable apart from one set to the
    // empty string.
    ScopedEnv env("BRENMOR_DIR", c.value == nullptr ? nullptr : value.c_str());
    OpenResult opened = openConfig();
    ASSERT_TRUE(opened.file.has_value()) << value << ": " << opened.error;
    EXPECT_EQ(opened.file->path, c.want) << value;
  }
  EXPECT_LOG(log_, "Found environment variable BRENMOR_DIR=" + srv + "/test.kvz");
  EXPECT_LOG(log_, "Found configuration file: " + srv + "/test.kvz");
}

TEST_F(ConfigTest, NoneMeansNoFileAndDefaults) {
  for (const char* value : {"none", "NONE", "None"}) {
    ScopedEnv env("BRENMOR_DIR", value);
    OpenResult opened = openConfig();
    EXPECT_FALSE(opened.file.has_value()) << value;
    // The empty error is how a caller tells "no file wanted" from "file not found", as there is no
    // file in either case.
    EXPECT_EQ(opened.error, "") << value;
  }
  ScopedEnv env("BRENMOR_DIR", "none");
  Load();
  EXPECT_LOG(log_, "No configuration file used. Using defaults.");
  // Without a file there is no switch to the short format.
  EXPECT_EQ(logging::CurrentFormat(), logging::Format::Long);
  EXPECT_EQ(Server.DataDir, ".");
}

TEST_F(ConfigTest, MissingFileIsLoggedAndDefaultsStay) {
  // The name ends in .kvz, so it is taken for the file itself and the error names it without
  // adding config.kvz.
  ScopedEnv env("BRENMOR_DIR", (dir_.Path() / "absent.kvz").c_str());
  Load();
  EXPECT_LOG(log_, "Configuration file error: open " + (dir_.Path() / "absent.kvz").string() +
                       ": No such file or directory");
  EXPECT_EQ(logging::CurrentFormat(), logging::Format::Long);
  EXPECT_EQ(Server.DataDir, ".");
  EXPECT_EQ(Server.Port, "4001");
}

TEST_F(ConfigTest, AppliesTheFirstRecord) {
  // Names are written in mixed case on purpose. "%%" ends the record, and the Port of 5000 after
  // it must have no effect. The text after the blank line becomes the greeting.
  loadFile(
      "// settings\n"
      "Server.Port: 4002\n"
      "server.host:   0.0.0.0  \n"
      "debug.longlog:\n"
      "Stats.Rate: fast\n"
      "Server.IdleTimeout: 1m30s\n"
      "Server.MaxPlayers: 12\n"
      "server.telnet:\n"
      "Server.CommandRate: 5\n"
      "Server.CommandBurst: 8\n"
      "Inventory.CrowdSize: x\n"
      "Colour: red\n"
      "\n"
      "[GREEN]Welcome[RESET] to the\n"
      "world.\n"
      "\n"
      "  Indented.\n"
      "%%\n"
      "Server.Port: 5000\n");
  EXPECT_EQ(Server.Port, "4002");
  EXPECT_EQ(Server.Host, "0.0.0.0");
  EXPECT_TRUE(Debug.LongLog);
  EXPECT_EQ(logging::CurrentFormat(), logging::Format::Long);
  // An invalid duration becomes zero and does not keep the setting's own default, which is 10
  // seconds for Stats.Rate.
  EXPECT_EQ(Stats.Rate, std::chrono::nanoseconds::zero());
  EXPECT_LOG(log_, "Duration field has invalid value \"fast\", using default: 0s");
  EXPECT_EQ(Server.IdleTimeout, std::chrono::seconds(90));
  EXPECT_EQ(Server.MaxPlayers, 12);
  EXPECT_TRUE(Server.Telnet);  // an empty boolean means true
  EXPECT_EQ(Server.CommandRate, 5);
  EXPECT_EQ(Server.CommandBurst, 8);
  EXPECT_EQ(Inventory.CrowdSize, 0);  // the codec's fallback replaces the default
  EXPECT_LOG(log_, "Unknown setting COLOUR: red");
  // Lines of one paragraph are joined with a space, while a blank line and the indent after it are
  // kept. Colour names in brackets become ANSI escapes.
  EXPECT_EQ(Server.Greeting, "\033[32mWelcome\033[0m to the world.\n\n  Indented.");
  // The data directory is taken from where the file was found, not from a setting in it.
  EXPECT_EQ(Server.DataDir, dir_.Path().string());
  EXPECT_LOG(log_, "Loading: " + (dir_.Path() / "config.kvz").string());
  EXPECT_LOG(log_, "Data Path: " + dir_.Path().string());
  EXPECT_TRUE(Server.SetPermissions);
  EXPECT_LOG(log_, "Set permissions on player account files: true");
  EXPECT_LOG(log_, "IP connection quotas are disabled.");
  EXPECT_FALSE(fs::exists(dir_.Path() / "check.tmp"));
}

TEST_F(ConfigTest, NamesTheServerForListings) {
  loadFile("// nothing but a comment\n");
  EXPECT_EQ(Server.Name, "Brenmor");
  EXPECT_EQ(Server.Contact, "");
  loadFile("Server.Name:  The Vale of Wend \nserver.contact: keeper@example.org\n");
  // Spaces on both sides of a value are dropped, those inside it stay.
  EXPECT_EQ(Server.Name, "The Vale of Wend");
  EXPECT_EQ(Server.Contact, "keeper@example.org");
}

TEST_F(ConfigTest, SwitchesToTheShortFormatLast) {
  loadFile("Server.Port: 4001\n");
  EXPECT_EQ(logging::CurrentFormat(), logging::Format::Short);
  // Stops the test here because back() on an empty list is undefined.
  ASSERT_FALSE(log_.Messages().empty());
  EXPECT_EQ(log_.Messages().back(), "Switching to short log format.");
  // That line is itself in the short format: date, time without fractions, message.
  EXPECT_THAT(log_.Lines().back(),
              ::testing::MatchesRegex(
                  "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Switching.*\n"));
}

TEST_F(ConfigTest, EmptyFileKeepsDefaults) {
  loadFile("// nothing but a comment\n");
  EXPECT_EQ(Server.Port, "4001");
  EXPECT_EQ(Stats.Rate, std::chrono::seconds(10));
  EXPECT_EQ(Login.SaltLength, 32);
  // A boolean that is left out stays false; only one that is named without a value becomes true.
  EXPECT_FALSE(Server.Telnet);
}

TEST_F(ConfigTest, QuotaSummary) {
  struct Case {
    const char* settings;
    std::vector<std::string> want;
  } cases[] = {
      {"Quota.Window: 10s\nQuota.Timeout: 1m30s\nQuota.Stats: 1h\n",
       {"Per IP connection quota is 4 in 10s, reset after 1m30s.",
        "Minimum quota statistics logging period is 1h0m0s."}},
      {"Quota.Window: 10m\n",
       {"Per IP connection quota is 4 in 10m0s, reset after no connections for 10m0s.",
        "Quota statistics logging disabled."}},
  };
  for (const auto& c : cases) {
    // Needed for each case: otherwise the Timeout and Stats of the first would still be set in the
    // second, which expects the texts for their absence, and the old lines in the log could
    // satisfy the new checks.
    ResetDefaults();
    log_.Clear();
    loadFile(c.settings);
    for (const auto& line : c.want) EXPECT_LOG(log_, line);
  }
}

TEST_F(ConfigTest, PermissionsCheck) {
  const CheckResult ok = filesystemCheck(dir_.Path().string());
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.error, "");
  EXPECT_FALSE(fs::exists(dir_.Path() / "check.tmp"));

  // A stale test file is replaced; a directory in its place cannot be removed.
  dir_.Write("check.tmp", "old");
  EXPECT_TRUE(filesystemCheck(dir_.Path().string()).ok);
  // The earlier check has removed its file, so the name is free. The inner directory keeps
  // check.tmp from being empty, and a directory with contents is not removed by a plain remove.
  fs::create_directories(dir_.Path() / "check.tmp" / "inside");
  const CheckResult blocked = filesystemCheck(dir_.Path().string());
  EXPECT_FALSE(blocked.ok);
  EXPECT_THAT(blocked.error, HasSubstr("remove " + (dir_.Path() / "check.tmp").string()));

  // Having no old test file to remove is no error, so in a missing directory the first failure is
  // the attempt to open the new one.
  const CheckResult missing = filesystemCheck((dir_.Path() / "absent").string());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "open " + (dir_.Path() / "absent" / "check.tmp").string() +
                               ": No such file or directory");
}

TEST_F(ConfigTest, FailedPermissionsCheckIsLogged) {
  // A configuration file in a directory where the test file cannot be made.
  fs::create_directories(dir_.Path() / "check.tmp" / "inside");
  loadFile("");
  // A failed check does not stop the load; its result is only kept here and logged.
  EXPECT_FALSE(Server.SetPermissions);
  EXPECT_LOG(log_, "Set permissions on player account files: false");
  const auto messages = log_.Messages();
  EXPECT_THAT(messages, Contains(HasSubstr("Error checking permissions, remove ")));
}

}  // namespace
}  // namespace config
