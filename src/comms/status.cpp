/*
 * Builds the table of names and values that MSSP sends, putting constants and settings beside the
 * player count and TLS port, which are read afresh on each call. The port arrives separately,
 * through SetTlsPort, and waits in a file-local atomic until ServerStatus turns it into text.
 */
#include "comms/status.h"

#include <chrono>
#include <string>

#include "config/config.h"
#include "config/release.h"
#include "stats/players.h"
#include "zones/world.h"

namespace comms {
namespace {

// When the process began, as listings count uptime from it.
const std::int64_t startedAt = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();

// Stays 0, which goes out as "0", unless SetTlsPort stores a port.
std::atomic<std::uint16_t> tlsPort{0};

const char* flag(bool on) {
  return on ? "1" : "0";
}

}  // namespace

void SetTlsPort(std::uint16_t port) {
  // Relaxed order is enough: the number stands alone and publishes no other data.
  tlsPort.store(port, std::memory_order_relaxed);
}

std::vector<StatusVariable> ServerStatus() {
  // Taken once, so AREAS, ROOMS and OBJECTS come from one summary.
  const zones::Summary world = zones::Loaded();
  return {
      {"NAME", config::Server.Name},
      {"PLAYERS", std::to_string(stats::Len())},
      {"UPTIME", std::to_string(startedAt)},
      {"CODEBASE", "brenmor " + config::commit},
      {"PORT", config::Server.Port},
      {"CONTACT", config::Server.Contact},
      {"LANGUAGE", "English"},
      {"FAMILY", "Custom"},
      {"GENRE", "Fantasy"},
      {"AREAS", std::to_string(world.zones)},
      {"ROOMS", std::to_string(world.locations)},
      {"OBJECTS", std::to_string(world.placed)},
      {"ANSI", flag(offered.ansi)},
      {"UTF-8", flag(offered.utf8)},
      {"GMCP", flag(offered.gmcp)},
      {"MCCP", flag(offered.mccp)},
      {"SSL", std::to_string(tlsPort.load(std::memory_order_relaxed))},
  };
}

}  // namespace comms
