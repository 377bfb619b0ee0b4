#pragma once
// loadgen's players over the web listener: a WebSocket on /ws (Beast) that speaks the page's
// wire. What the server sends comes back as the bytes a telnet client would have got, so the
// prompt and token detection is the same for both: a text frame's text as it is, a prompt
// frame as GA, an echo frame as WILL/WONT ECHO; other frames give nothing. Lines go out as
// {"line": ...}, one frame each.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace loadgen {

// Appends the telnet bytes of one frame of the server's to `bytes`; false when the frame is
// not a JSON object.
bool TelnetBytes(std::string_view frame, std::string& bytes);

// The frames of the lines of `lines` (each ending in CR LF; the last may lack it), in order.
std::vector<std::string> LineFrames(std::string_view lines);

class WebLink {
 public:
  // Speaks over `socket`, connected; the socket stays the caller's to close.
  explicit WebLink(boost::asio::ip::tcp::socket& socket) : ws_(socket) {}

  // The upgrade of GET /ws, with `host` ("address:port") as its Host.
  boost::asio::awaitable<boost::system::error_code> Open(std::string host);
  // Reads the next frame into `bytes` (emptied first).
  boost::asio::awaitable<boost::system::error_code> Read(std::string& bytes);
  // Sends every line of `lines`.
  boost::asio::awaitable<boost::system::error_code> Send(std::string_view lines);

 private:
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket&> ws_;
  boost::beast::flat_buffer in_;
};

}  // namespace loadgen
