#pragma once
// The process-wide settings and the reading of the configuration file.
//
// The six groups are written only during start-up, on the main thread before any other
// thread exists, and are read-only afterwards: readers need no lock.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "recordjar/recordjar.h"

namespace config {

using namespace std::chrono_literals;

struct ServerSettings {
  std::string Host = "127.0.0.1";  // address to listen on
  std::string Port = "4001";       // port to listen on
  std::string Greeting;            // shown to every new connection before the first prompt
  std::chrono::nanoseconds IdleTimeout = 10min;  // a connection without input is closed
  std::int64_t MaxPlayers = 1024;                // connections that may hold a player lease
  bool LogClient = false;                        // whether client addresses are logged
  bool Telnet = false;                           // whether connections speak telnet
  std::string DataDir = ".";    // the directory of the configuration file that was read
  bool SetPermissions = false;  // whether player files get the permissions 0660
  // Input lines a connection may run a second, after a burst of CommandBurst; 0: no limit.
  std::int64_t CommandRate = 20;
  std::int64_t CommandBurst = 40;
  std::string Name = "Brenmor";  // the server's name, as MSSP tells MUD listings
  std::string Contact;           // how to reach the server's keepers, as MSSP tells it
  // The TLS listener: off while TLSPort is empty. The certificate (chain) and key are PEM
  // files, relative to DataDir unless absolute.
  std::string TLSPort;
  std::string TLSCertificate = "tls/cert.pem";
  std::string TLSKey = "tls/key.pem";
  // The web listener (the page, its WebSocket, /healthz, /metrics): off while WebPort is empty.
  std::string WebPort;
  // Origins besides the page's own whose pages may open the WebSocket ("https://host:port",
  // comma-separated).
  std::string WebOrigins;
  // Addresses besides loopback that may read /metrics (comma-separated).
  std::string MetricsFrom;
};

// Per-address connection quotas; all zero switches them off.
struct QuotaSettings {
  std::chrono::nanoseconds Window{0};
  std::chrono::nanoseconds Timeout{0};
  std::chrono::nanoseconds Stats{0};
};

struct StatsSettings {
  std::chrono::nanoseconds Rate = 10s;  // between two statistics lines
  bool GC = false;                      // force a memory collection before each line
};

struct InventorySettings {
  std::int64_t CrowdSize = 10;  // a location holding more players than this is crowded
};

struct LoginSettings {
  std::int64_t AccountLength = 10;   // minimum length of a new account identifier
  std::int64_t PasswordLength = 10;  // minimum length of a new password
  std::int64_t SaltLength = 32;      // length of the salt of a new account
};

struct DebugSettings {
  bool LongLog = false;       // keep the long log format after start-up
  bool Panic = false;         // let failures of client and event tasks stop the server
  bool AllowDump = false;     // allow the dump commands
  bool AllowDebug = false;    // allow the #DEBUG command
  bool Events = false;        // log scheduling, delivery and cancelling of events
  bool Things = false;        // log the creation and freeing of Things
  bool AllowRestart = false;  // allow the #RESTART command
};

inline ServerSettings Server;
inline QuotaSettings Quota;
inline StatsSettings Stats;
inline InventorySettings Inventory;
inline LoginSettings Login;
inline DebugSettings Debug;

// The configuration file found by openConfig: its absolute path and the open stream.
struct ConfigFile {
  std::string path;
  std::ifstream stream;
};

// Either an open file, or no file and no error (BRENMOR_DIR says NONE), or an error.
struct OpenResult {
  std::optional<ConfigFile> file;
  std::string error;
};

// Locates and opens the configuration file named by the environment variable BRENMOR_DIR:
// a directory holding config.kvz, a file ending in ".kvz", or NONE; by default
// data/config.kvz below the working directory.
OpenResult openConfig();

// Applies the first record of a configuration file to the settings; fields that are not
// settings are logged and ignored.
void Apply(const recordjar::Record& record);

// Whether player files in `path` can be given the permissions 0660, and why not.
struct CheckResult {
  bool ok = false;
  std::string error;
};
CheckResult filesystemCheck(const std::string& path);

// Start-up step 2: locates and reads the configuration file, applies it, checks the
// permissions of the data directory and logs what the server will use. Ends by switching
// the log to the short format unless Debug.LongLog is set or no file was read.
void Load();

}  // namespace config
