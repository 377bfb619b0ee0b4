/*
 * Builds the telnet requests a new connection sends and turns compressed input back into the plain
 * bytes the prompt scanner reads. Unpack passes bytes through until the marker shows up, then
 * feeds z_, which keeps its place in the stream from one call to the next, so reads must be handed
 * over in order.
 */
#include "protocols.h"

#include <string_view>

namespace loadgen {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view marker = "\xFF\xFA\x56\xFF\xF0"sv;  // IAC SB MCCP2 IAC SE

}  // namespace

std::string Negotiation(const Options& opt) {
  std::string out;
  if (opt.gmcp) {
    out += "\xFF\xFD\xC9"sv;
    out += "\xFF\xFA\xC9"sv;
    out += R"(Core.Hello {"client": "loadgen", "version": "1"})";
    out += "\xFF\xF0"sv;
    out += "\xFF\xFA\xC9"sv;
    out += R"(Core.Supports.Set ["Char 1", "Room 1", "Comm.Channel 1"])";
    out += "\xFF\xF0"sv;
  }
  if (opt.mccp) out += "\xFF\xFD\x56"sv;
  return out;
}

Inflater::Inflater() {
  inflateInit(&z_);
}

Inflater::~Inflater() {
  inflateEnd(&z_);
}

bool Inflater::Unpack(std::span<const char> raw, std::string& out) {
  std::string_view in(raw.data(), raw.size());
  if (!inflating_) {
    // The marker may be split between two reads: the bytes kept back complete it.
    const std::string joined = tail_ + std::string(in);
    const std::size_t at = joined.find(marker);
    if (at == std::string::npos) {
      const std::size_t keep = std::min(joined.size(), marker.size() - 1);
      out.append(joined, 0, joined.size() - keep);
      tail_ = joined.substr(joined.size() - keep);
      return true;
    }
    // The marker goes out too, being a telnet subnegotiation that the scanner skips; the bytes
    // after it already belong to the zlib stream.
    out.append(joined, 0, at + marker.size());
    inflating_ = true;
    tail_.clear();
    const std::string rest = joined.substr(at + marker.size());
    return Unpack(rest, out);
  }
  z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z_.avail_in = static_cast<uInt>(in.size());
  char buf[16384];
  while (z_.avail_in > 0) {
    z_.next_out = reinterpret_cast<Bytef*>(buf);
    z_.avail_out = sizeof buf;
    const int rc = inflate(&z_, Z_SYNC_FLUSH);
    out.append(buf, sizeof buf - z_.avail_out);
    if (rc == Z_STREAM_END) {
      // The server finished the stream: what follows is plain.
      inflating_ = false;
      const std::string rest(reinterpret_cast<const char*>(z_.next_in), z_.avail_in);
      // The rest may hold another marker, so z_ is readied for a new stream and the rest takes the
      // plain path.
      inflateReset(&z_);
      return Unpack(rest, out);
    }
    // Z_BUF_ERROR with no input left only means that the stream goes on in the next read.
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && z_.avail_in == 0)) return false;
  }
  return true;
}

}  // namespace loadgen
