#pragma once
// GMCP (telnet option 201): structured data beside the text, for the map, health bar and chat
// windows of MUD clients. A client sends "Package.Message <json>" subnegotiations; the server
// reads Core.Hello and Core.Supports.Set/Add/Remove and sends only the packages the client
// said it supports. Everything here is pure: the connection's Telnet keeps a GmcpState and the
// client renders outgoing data with GmcpFrame.
//
// Nothing a client sends grows without bound: a message longer than maxMessage or nested
// deeper than maxDepth is refused before it is parsed, a Supports list counts at most
// maxModules entries and keeps at most maxModules module names of maxModuleName bytes.
//
// Thread-compatible: a GmcpState belongs to its connection's read loop.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace comms {

// The telnet option number of GMCP.
inline constexpr unsigned char telnetGmcp = 201;

// The packages the server sends, one bit each.
namespace gmcp {
inline constexpr std::uint32_t charName = 1;
inline constexpr std::uint32_t charVitals = 2;
inline constexpr std::uint32_t roomInfo = 4;
inline constexpr std::uint32_t commChannelText = 8;

// The bit of a package the server sends ("Room.Info"), or 0 for any other.
std::uint32_t PackageBit(std::string_view package);
}  // namespace gmcp

class GmcpState {
 public:
  static constexpr std::size_t maxMessage = 8 * 1024;
  static constexpr int maxDepth = 16;
  static constexpr std::size_t maxModules = 64;
  static constexpr std::size_t maxModuleName = 64;

  // Reads one subnegotiation's payload ("Core.Supports.Set [\"Room 1\"]"); false when it is
  // malformed (too long, too deep, not JSON, the wrong shape). Messages of packages the
  // server does not read are ignored and answer true.
  bool Receive(std::string_view message);
  // The bits of the packages the client supports now.
  std::uint32_t Wants() const { return wants_; }
  // The modules the client named ("Char", "Room"), and taking them on again after a restart:
  // at most maxModules of at most maxModuleName bytes are kept, as Receive keeps them.
  std::vector<std::string> Modules() const { return {modules_.begin(), modules_.end()}; }
  void Restore(const std::vector<std::string>& modules);

 private:
  void recompute();

  std::set<std::string, std::less<>> modules_;  // as the client named them, e.g. "Char"
  std::uint32_t wants_ = 0;
};

// The telnet bytes that send `json` as data of `package`: IAC SB GMCP "<package> <json>"
// IAC SE, IAC bytes doubled.
std::string GmcpFrame(std::string_view package, std::string_view json);

}  // namespace comms
