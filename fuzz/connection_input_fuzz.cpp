// Bytes from the network as a connection reads them: telnet parsing (negotiation cut
// anywhere, subnegotiations of any length, options asked for and refused over and over,
// terminal-type answers asked for or not, MSSP asked for again and again, compression asked
// for, offered compression turned on and off, GMCP agreed to and sent as anything at all) and
// then the cleaning of each line. Neither may
// crash, write past the line, or leave a byte that cleaning keeps out: control bytes, C1
// controls and invalid UTF-8. Telnet may answer no more than a refusal per three bytes
// received, one MSSP table, three terminal-type questions and one start of compression, and
// keep no longer a client name or terminal type than it allows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comms/clean.h"
#include "comms/gmcp.h"
#include "comms/telnet.h"
#include "text/unicode.h"

namespace {

std::vector<comms::StatusVariable> status() {
  return {{"NAME", "Fuzz \xFF\x01\x02"}, {"PLAYERS", "3"}, {"SSL", "0"}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const char> in(reinterpret_cast<const char*>(data), size);
  comms::Telnet telnet(80, status, true);
  telnet.Start();
  static_cast<void>(telnet.TakeOutput());
  comms::Telnet withTable(80, status);
  char none[3];
  withTable.Receive(std::string_view("\xFF\xFD\x46"), none);
  const std::size_t table = withTable.TakeOutput().size();
  std::vector<char> received(size + 1);
  // Fed in two pieces, as the network may cut it anywhere.
  const std::size_t half = size / 2;
  std::size_t n = telnet.Receive(in.first(half), received);
  n += telnet.Receive(in.subspan(half), std::span<char>(received).subspan(n));
  if (n > size) __builtin_trap();
  // At most: a 3-byte refusal for each 3-byte request, the table, three 6-byte questions and
  // the 5-byte start of compression, which comes once and where it says.
  comms::Telnet::Compression marks;
  const std::string out = telnet.TakeOutput(&marks);
  if (out.size() > size + table + 3 * 6 + 5) __builtin_trap();
  if (marks.from != std::string::npos &&
      (marks.from < 5 || marks.from > out.size() ||
       out.compare(marks.from - 5, 5, "\xFF\xFA\x56\xFF\xF0") != 0)) {
    __builtin_trap();
  }
  if (marks.until != std::string::npos &&
      (marks.from == std::string::npos || marks.until < marks.from || marks.until > out.size())) {
    __builtin_trap();
  }
  if (telnet.ClientName().size() > comms::Telnet::maxTerminalName) __builtin_trap();
  if (telnet.TerminalType().size() > comms::Telnet::maxTerminalName) __builtin_trap();
  // GMCP: only the packages the server sends can be wanted, whatever arrived, and the bytes
  // read as one message do no more.
  constexpr std::uint32_t packages = comms::gmcp::charName | comms::gmcp::charVitals |
                                     comms::gmcp::roomInfo | comms::gmcp::commChannelText;
  if ((telnet.GmcpWants() & ~packages) != 0) __builtin_trap();
  comms::GmcpState gmcp;
  static_cast<void>(gmcp.Receive(std::string_view(in.data(), in.size())));
  if ((gmcp.Wants() & ~packages) != 0) __builtin_trap();
  // Sent back as data, the bytes stay inside their frame: every IAC doubled up to its IAC SE.
  const std::string frame = comms::GmcpFrame("Room.Info", std::string_view(in.data(), in.size()));
  for (std::size_t at = 3; at + 2 < frame.size(); ++at) {
    if (frame[at] != '\xFF') continue;
    if (frame[at + 1] != '\xFF') __builtin_trap();
    ++at;
  }
  if (!frame.ends_with("\xFF\xF0")) __builtin_trap();
  telnet.HideInput(true);
  telnet.HideInput(false);
  static_cast<void>(telnet.TakeOutput());

  // Every line of what telnet let through, cleaned in place.
  std::span<char> rest(received.data(), n);
  while (!rest.empty()) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '\n') ++end;
    const std::span<char> line = rest.first(end);
    const std::size_t kept = comms::clean(line);
    if (kept > line.size()) __builtin_trap();
    const std::string_view cleaned(line.data(), kept);
    for (std::size_t at = 0; at < cleaned.size();) {
      const text::Decoded d = text::DecodeAt(cleaned, at);
      const bool control = d.rune < 0x20 || d.rune == 0x7f || (d.rune >= 0x80 && d.rune < 0xa0);
      if (!d.valid || control) __builtin_trap();
      at += d.size;
    }
    rest = rest.subspan(std::min(end + 1, rest.size()));
  }
  return 0;
}
