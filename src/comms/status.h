#pragma once
// What the server tells crawlers of MUD listings over MSSP: its name, players, start time,
// code base, port, contact, world size and the protocols it speaks.
//
// Thread-safe: it reads settings and counts fixed at start-up and the player list.

#include <vector>

#include "comms/telnet.h"

namespace comms {

// The protocols a client can have of this server; MSSP reports each as "1" or "0". A protocol
// built later is switched on here.
struct Protocols {
  bool ansi = true;
  bool utf8 = true;
  bool gmcp = false;
  bool mccp = false;
  bool ssl = false;
};
inline constexpr Protocols offered{};

// The variables MSSP sends, in order.
std::vector<StatusVariable> ServerStatus();

}  // namespace comms
