#pragma once
// What the server tells crawlers of MUD listings over MSSP: its name, players, start time,
// code base, port, contact, world size and the protocols it speaks.
//
// Thread-safe: it reads settings and counts fixed at start-up and the player list.

#include <atomic>
#include <cstdint>
#include <vector>

#include "comms/telnet.h"

namespace comms {

// The protocols a client can have of this server; MSSP reports each as "1" or "0". A protocol
// built later is switched on here.
struct Protocols {
  bool ansi = true;
  bool utf8 = true;
  bool gmcp = true;
  bool mccp = true;
};
inline constexpr Protocols offered{};

// The port TLS connections are served on, which MSSP's SSL reports ("0": none). The listener
// sets it once its TLS acceptor listens, before any connection is taken.
void SetTlsPort(std::uint16_t port);

// The variables MSSP sends, in order.
std::vector<StatusVariable> ServerStatus();

}  // namespace comms
