#pragma once
// loadgen's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loadgen {

struct Options {
  std::string host = "127.0.0.1";
  std::uint16_t port = 4001;
  int connections = 1;
  int threads = 0;         // 0 until parsed: then the number of cores
  double connectRate = 0;  // connections started per second; 0: all at once
  std::string accountsFrom;
  std::string accountsTo = ".";
  std::vector<std::string> mix = {"look", "inv", "examine me"};
  // Sent after each command of the mix that does not carry the token itself; it does, in
  // place of "%t" (answers.h).
  std::string marker = "examine %t";
  double rate = 10;  // commands per second per player; 0: none, the players only stay
  bool poisson = false;
  bool closedLoop = false;
  bool delayedAck = false;  // leave acknowledgements to the kernel's timer
  double duration = 10;
  double warmup = 2;
  double timeout = 10;
  bool raw = false;
  bool web = false;  // over the web listener's WebSocket (web_link.h) instead of telnet
  int slowReaders = 0;
  double slowRate = 100;
  bool loginsOnly = false;
  std::optional<std::uint16_t> echoPort;
  bool help = false;
  bool selfTest = false;
  bool gmcp = false;  // agree to GMCP and ask for its packages (protocols.h)
  bool mccp = false;  // ask for compression and inflate what arrives
};

// Reads the arguments into `out`; answers the problem with them, if any.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& out);

// The text of --help.
std::string_view HelpText();

}  // namespace loadgen
