#pragma once
// What --gmcp and --mccp add to a player's connection: the telnet negotiation sent as soon as
// it is made (DO GMCP with the modules a MUD client asks for; DO MCCP2), and the inflating of
// what arrives once the server starts compressing, so that the prompt scanner reads the
// same text as without.

#include <zlib.h>

#include <cstdint>
#include <span>
#include <string>

#include "options.h"

namespace loadgen {

// The bytes to send right after connecting; empty without --gmcp and --mccp.
std::string Negotiation(const Options& opt);

// One connection's incoming bytes under MCCP2: plain up to the server's IAC SB MCCP2 IAC SE,
// a zlib stream after it (and plain again if the stream ends).
class Inflater {
 public:
  Inflater();
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Appends what `raw` means to `out`; false when the stream is broken.
  bool Unpack(std::span<const char> raw, std::string& out);

 private:
  z_stream z_{};
  bool inflating_ = false;
  std::string tail_;  // the last bytes before compression, where a marker may begin
};

}  // namespace loadgen
