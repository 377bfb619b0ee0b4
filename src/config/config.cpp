/*
 * Fills the global settings structs from a configuration file named by an environment variable or
 * found in a default place. Load drives it: openConfig picks and opens the file, the record jar
 * reader splits it into records, and Apply hands each field of the first record to a setter looked
 * up by key. Load then probes the data directory for working file permissions and logs the quotas
 * in force. A failed open or a request for no file ends Load early, with the settings as they
 * were.
 */
#include "config/config.h"
#include "config/testing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/color.h"
#include "text/unfold.h"
#include "text/unicode.h"

namespace config {
namespace {

namespace fs = std::filesystem;
namespace decode = recordjar::decode;
using recordjar::encode::DurationText;

// The ring of recent connections each address is allowed within a quota window.
constexpr int quotaRingSize = 4;

// `err` is taken by value, so errno is read at the call, before the formatting here can change it.
std::string systemError(std::string_view op, const std::string& path, int err) {
  return fmt::format("{} {}: {}", op, path, std::strerror(err));
}

using Setter = std::function<void(std::string_view raw)>;

// Configuration keys, as the reader upper-cases them, and how each value is read.
const std::unordered_map<std::string_view, Setter>& settingsTable() {
  // Built on the first call and never freed, so it stays usable while other statics are destroyed
  // at exit. The keys are views of string literals, which live as long as the program. Lookup is
  // by exact match: a key added here in lower case would not be found.
  static const auto* table = new std::unordered_map<std::string_view, Setter>{
      {"SERVER.HOST", [](std::string_view v) { Server.Host = text::TrimSpace(v); }},
      {"SERVER.PORT", [](std::string_view v) { Server.Port = text::TrimSpace(v); }},
      {"SERVER.GREETING",
       [](std::string_view v) {
         // The order matters: the raw value is decoded, then unfolded, and only the result is
         // colorized.
         Server.Greeting = text::Colorize(text::Unfold(decode::Bytes(v)));
       }},
      {"SERVER.IDLETIMEOUT", [](std::string_view v) { Server.IdleTimeout = decode::Duration(v); }},
      {"SERVER.MAXPLAYERS", [](std::string_view v) { Server.MaxPlayers = decode::Integer(v); }},
      {"SERVER.LOGCLIENT", [](std::string_view v) { Server.LogClient = decode::Boolean(v); }},
      {"SERVER.TELNET", [](std::string_view v) { Server.Telnet = decode::Boolean(v); }},
      {"SERVER.COMMANDRATE", [](std::string_view v) { Server.CommandRate = decode::Integer(v); }},
      {"SERVER.COMMANDBURST", [](std::string_view v) { Server.CommandBurst = decode::Integer(v); }},
      {"SERVER.NAME", [](std::string_view v) { Server.Name = text::TrimSpace(v); }},
      {"SERVER.CONTACT", [](std::string_view v) { Server.Contact = text::TrimSpace(v); }},
      {"SERVER.TLSPORT", [](std::string_view v) { Server.TLSPort = text::TrimSpace(v); }},
      {"SERVER.TLSCERTIFICATE",
       [](std::string_view v) { Server.TLSCertificate = text::TrimSpace(v); }},
      {"SERVER.TLSKEY", [](std::string_view v) { Server.TLSKey = text::TrimSpace(v); }},
      {"SERVER.WEBPORT", [](std::string_view v) { Server.WebPort = text::TrimSpace(v); }},
      {"SERVER.WEBORIGINS", [](std::string_view v) { Server.WebOrigins = text::TrimSpace(v); }},
      {"SERVER.METRICSFROM", [](std::string_view v) { Server.MetricsFrom = text::TrimSpace(v); }},
      {"QUOTA.WINDOW", [](std::string_view v) { Quota.Window = decode::Duration(v); }},
      {"QUOTA.TIMEOUT", [](std::string_view v) { Quota.Timeout = decode::Duration(v); }},
      {"QUOTA.STATS", [](std::string_view v) { Quota.Stats = decode::Duration(v); }},
      {"STATS.RATE", [](std::string_view v) { Stats.Rate = decode::Duration(v); }},
      {"STATS.GC", [](std::string_view v) { Stats.GC = decode::Boolean(v); }},
      {"INVENTORY.CROWDSIZE", [](std::string_view v) { Inventory.CrowdSize = decode::Integer(v); }},
      {"LOGIN.ACCOUNTLENGTH", [](std::string_view v) { Login.AccountLength = decode::Integer(v); }},
      {"LOGIN.PASSWORDLENGTH",
       [](std::string_view v) { Login.PasswordLength = decode::Integer(v); }},
      {"LOGIN.SALTLENGTH", [](std::string_view v) { Login.SaltLength = decode::Integer(v); }},
      {"DEBUG.LONGLOG", [](std::string_view v) { Debug.LongLog = decode::Boolean(v); }},
      {"DEBUG.PANIC", [](std::string_view v) { Debug.Panic = decode::Boolean(v); }},
      {"DEBUG.ALLOWDUMP", [](std::string_view v) { Debug.AllowDump = decode::Boolean(v); }},
      {"DEBUG.ALLOWDEBUG", [](std::string_view v) { Debug.AllowDebug = decode::Boolean(v); }},
      {"DEBUG.EVENTS", [](std::string_view v) { Debug.Events = decode::Boolean(v); }},
      {"DEBUG.THINGS", [](std::string_view v) { Debug.Things = decode::Boolean(v); }},
      {"DEBUG.ALLOWRESTART", [](std::string_view v) { Debug.AllowRestart = decode::Boolean(v); }},
  };
  return *table;
}

// A zero duration works as a switch: a zero Window reports quotas as disabled and skips the rest,
// a zero Timeout means the reset period is the Window itself, and a zero Stats means no statistics
// logging.
void logQuotaSummary() {
  if (Quota.Window == std::chrono::nanoseconds::zero()) {
    logging::Printf("IP connection quotas are disabled.");
    return;
  }
  if (Quota.Timeout != std::chrono::nanoseconds::zero()) {
    logging::Printf("Per IP connection quota is {} in {}, reset after {}.", quotaRingSize,
                    DurationText(Quota.Window), DurationText(Quota.Timeout));
  } else {
    logging::Printf("Per IP connection quota is {} in {}, reset after no connections for {}.",
                    quotaRingSize, DurationText(Quota.Window), DurationText(Quota.Window));
  }
  if (Quota.Stats != std::chrono::nanoseconds::zero()) {
    logging::Printf("Minimum quota statistics logging period is {}.", DurationText(Quota.Stats));
  } else {
    logging::Printf("Quota statistics logging disabled.");
  }
}

}  // namespace

// Also clears the data directory and the permission flag, which Load sets rather than a key in the
// file. Load doesn't call this, so a setting absent from the file keeps the value it had before.
void ResetDefaults() {
  Server = ServerSettings{};
  Quota = QuotaSettings{};
  Stats = StatsSettings{};
  Inventory = InventorySettings{};
  Login = LoginSettings{};
  Debug = DebugSettings{};
}

// Has three outcomes: an open file, an error text, or neither when BRENMOR_DIR asks for no file.
// The caller must check the error before it takes a missing file to mean defaults.
OpenResult openConfig() {
  const char* env = std::getenv("BRENMOR_DIR");
  const std::string value = env == nullptr ? "" : env;
  if (!value.empty()) logging::Printf("Found environment variable BRENMOR_DIR={}", value);

  // Splits at the last slash, which stays with the directory: "/srv/game/test.kvz" gives
  // "/srv/game/" and "test.kvz".
  const auto slash = value.rfind('/');
  std::string dir = slash == std::string::npos ? "" : value.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? value : value.substr(slash + 1);

  // Any case of the word will do, but only without a slash: "./none" is a path like any other.
  if (dir.empty() && text::Upper(file) == "NONE") return {};
  if (!file.empty()) {
    const auto dot = file.rfind('.');
    const std::string_view extension =
        dot == std::string::npos ? std::string_view() : std::string_view(file).substr(dot);
    // A last part without this exact, case-sensitive extension is a directory: "/srv/game" becomes
    // that directory with an empty file name, to be filled in below. A bare "test.kvz" keeps its
    // name and leaves the directory empty, so it is looked for in "data" under the working
    // directory.
    if (extension != ".kvz") {
      dir += file;
      file.clear();
    }
  }
  std::error_code ec;
  if (dir.empty()) {
    const fs::path cwd = fs::current_path(ec);
    if (ec) return {std::nullopt, "getwd: " + ec.message()};
    dir = (cwd / "data").string();
  }
  if (file.empty()) file = "config.kvz";

  // Made absolute because Load takes the data directory from this path, which must still hold if
  // the working directory changes.
  const fs::path absolute = fs::absolute(fs::path(dir) / file, ec);
  if (ec) return {std::nullopt, "abs: " + ec.message()};
  const std::string path = absolute.lexically_normal().string();

  // A directory opens like a file but cannot be read as one: say so now.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {std::nullopt, systemError("open", path, errno)};
  if (S_ISDIR(st.st_mode)) return {std::nullopt, systemError("read", path, EISDIR)};

  ConfigFile opened{path, std::ifstream(path, std::ios::binary)};
  if (!opened.stream.is_open()) return {std::nullopt, systemError("open", path, errno)};
  logging::Printf("Found configuration file: {}", path);
  return {std::move(opened), ""};
}

// An unknown key is logged and skipped, so one misspelt name doesn't stop the settings after it.
void Apply(const recordjar::Record& record) {
  const auto& table = settingsTable();
  for (const auto& [name, value] : record) {
    const auto setter = table.find(name);
    if (setter == table.end()) {
      logging::Printf("Unknown setting {}: {}", name, value);
      continue;
    }
    setter->second(value);
  }
}

// Proves by trial that a file in `path` can be given mode 0660 and keeps it, using a scratch file
// that is removed again before the result is judged.
CheckResult filesystemCheck(const std::string& path) {
  const std::string testFile = (fs::path(path) / "check.tmp").string();
  // Clears a file left by an earlier run; that there is none is the usual case, not a failure.
  if (::unlink(testFile.c_str()) != 0 && errno != ENOENT) {
    return {false, systemError("remove", testFile, errno)};
  }
  const int fd = ::open(testFile.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return {false, systemError("open", testFile, errno)};

  CheckResult result{true, ""};
  struct stat st {};
  // The mode given to open is narrowed by the umask, while fchmod sets exactly what it is given.
  // Reading the mode back catches a file system that accepts the change without keeping it.
  if (::fchmod(fd, 0660) != 0) {
    result = {false, systemError("chmod", testFile, errno)};
  } else if (::fstat(fd, &st) != 0) {
    result = {false, systemError("stat", testFile, errno)};
  }
  // Runs whether or not the steps above failed, so the descriptor isn't leaked; an earlier error
  // is kept over one from close.
  if (::close(fd) != 0 && result.ok) result = {false, systemError("close", testFile, errno)};
  ::unlink(testFile.c_str());
  if (!result.ok) return result;
  // Drops the file type bits: 0100644 becomes 0644, which differs from 0660 and is reported.
  const unsigned mode = st.st_mode & 0777U;
  if (mode != 0660U) return {false, fmt::format("Cannot set permissions to 0660: 0{:o}", mode)};
  return result;
}

void Load() {
  OpenResult opened = openConfig();
  if (!opened.error.empty()) {
    logging::Printf("Configuration file error: {}", opened.error);
    return;
  }
  if (!opened.file) {
    logging::Printf("No configuration file used. Using defaults.");
    return;
  }
  ConfigFile& file = *opened.file;
  Server.DataDir = fs::path(file.path).parent_path().string();
  logging::Printf("Loading: {}", file.path);
  const recordjar::Jar jar = recordjar::Read(file.stream, "server.greeting");
  file.stream.close();
  // Only the first record counts; an empty file changes no setting.
  if (!jar.empty()) Apply(jar.front());

  logging::Printf("Data Path: {}", Server.DataDir);
  const CheckResult check = filesystemCheck(Server.DataDir);
  // A failed check doesn't stop the load: it only turns this flag off and logs the reason.
  Server.SetPermissions = check.ok;
  logging::Printf("Set permissions on player account files: {}", check.ok);
  if (!check.error.empty()) logging::Printf("Error checking permissions, {}", check.error);

  logQuotaSummary();

  // Comes after Apply, since the file may set LongLog; the lines logged up to here keep the
  // earlier format.
  if (!Debug.LongLog) {
    logging::SetFormat(logging::Format::Short);
    logging::Printf("Switching to short log format.");
  }
}

}  // namespace config
