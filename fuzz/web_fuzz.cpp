// Bytes from the network as the web listener reads them. The first byte chooses:
// - an HTTP request as Beast's parser reads it with the listener's limits (8 KiB of headers,
//   no body), then the paths and origins it names as the site judges them: no path outside
//   the fixed list may name a file, however it is spelt;
// - frames after an accepted upgrade, as Beast reads them (at most 4 KiB a message), each
//   message then read as the page's wire: neither may crash or take unbounded memory;
// - text as the server frames it: every frame is one line that parses back as JSON.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json.hpp>

#include "comms/http_site.h"
#include "comms/web_wire.h"

namespace {

namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

const comms::WebSite& site() {
  static const comms::WebSite s("/nonexistent", "https://play.example.org", "192.0.2.1",
                                [] { return std::string(); });
  return s;
}

void request(std::string_view bytes) {
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8 * 1024);
  parser.body_limit(0);
  parser.eager(true);
  boost::system::error_code ec;
  while (!bytes.empty() && !ec && !parser.is_done()) {
    const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    if (ec == http::error::need_more) ec = {};
    if (used == 0) break;
    bytes.remove_prefix(used);
  }
  if (!parser.is_header_done()) return;
  const auto& req = parser.get();
  const std::string_view target = req.target();
  // The site holds no files here: nothing a request names may find one.
  if (site().File(target.substr(0, target.find('?'))) != nullptr) __builtin_trap();
  static_cast<void>(site().OriginAllowed(req[http::field::origin], req[http::field::host]));
}

void frames(std::string_view bytes) {
  boost::asio::io_context io;
  websocket::stream<boost::beast::test::stream> ws(io);
  boost::beast::test::stream peer(io);
  ws.next_layer().connect(peer);
  ws.read_message_max(4 * 1024);
  ws.next_layer().append(
      "GET /ws HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
  boost::system::error_code ec;
  ws.accept(ec);
  if (ec) return;
  ws.next_layer().append(bytes);
  peer.close();
  boost::beast::flat_buffer buffer;
  for (int i = 0; i < 1000 && !ec; ++i) {
    ws.read(buffer, ec);
    if (ec) break;
    static_cast<void>(comms::web::Read(boost::beast::buffers_to_string(buffer.data())));
    buffer.consume(buffer.size());
  }
}

void framing(std::string_view bytes) {
  const std::string out = comms::web::TextFrames(bytes, true) + comms::web::DataFrame("P", bytes);
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t lf = out.find('\n', at);
    if (lf == std::string::npos) __builtin_trap();  // every frame ends its line
    if (nlohmann::json::parse(out.substr(at, lf - at), nullptr, false).is_discarded()) {
      __builtin_trap();
    }
    at = lf + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      request(bytes);
      break;
    case 1:
      frames(bytes);
      break;
    default:
      framing(bytes);
      break;
  }
  return 0;
}
