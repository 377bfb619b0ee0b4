// A connection's record as a new server process receives it from the old one: Decode must
// never crash or read past the bytes, and whatever it accepts must keep the record's bounds and
// encode back to the very same bytes (so no two encodings mean one record), or, written by an
// older version, to a record of this version that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comms/handover.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace h = comms::handover;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::optional<h::Connection> c = h::Decode(in);
  if (!c.has_value()) return 0;
  if (c->unread.size() > h::maxUnread || c->clientName.size() > h::maxClientName ||
      c->gmcp.size() > h::maxPackages || c->columns < h::minColumns || c->columns > h::maxColumns) {
    std::abort();
  }
  // A record of this version encodes back to its bytes; an older one is written as this
  // version, which must read back as the same record.
  if (static_cast<std::uint8_t>(in.front()) == h::recordVersion) {
    if (h::Encode(*c) != in) std::abort();
  } else if (h::Decode(h::Encode(*c)) != c) {
    std::abort();
  }
  return 0;
}
