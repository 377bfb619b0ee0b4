#pragma once
// A WebSocket client of the web listener for the tests, over Beast, blocking: it opens /ws,
// sends the page's messages and reads the server's frames as JSON. Every read gives up after
// the fixture's hang guard.

#include <sys/socket.h>
#include <sys/time.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <nlohmann/json.hpp>

#include "comms/fixture.h"

namespace comms::web_peer {

namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;
using nlohmann::json;

class WebPeer {
 public:
  // Opens ws://127.0.0.1:`port`/ws, with `origin` as its Origin unless empty; `status` is
  // then the HTTP status of the answer (101 once open). A `receiveBuffer` above zero shrinks
  // the socket's receive buffer first, so that a peer that stops reading stalls the server soon.
  explicit WebPeer(std::uint16_t port, std::string origin = {}, int receiveBuffer = 0) : ws_(io_) {
    boost::system::error_code ec;
    ws_.next_layer().open(tcp::v4(), ec);
    if (receiveBuffer > 0) {
      ws_.next_layer().set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer), ec);
    }
    ws_.next_layer().connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), ec);
    if (ec) return;
    timeval guard{fixture::hangGuard.count(), 0};
    ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
      if (!origin.empty()) req.set(boost::beast::http::field::origin, origin);
    }));
    websocket::response_type res;
    ws_.handshake(res, "127.0.0.1:" + std::to_string(port), "/ws", ec);
    status = res.result_int();
    open_ = !ec;
  }

  bool Open() const { return open_; }
  int status = 0;
  boost::system::error_code error;  // why the last read failed

  void Send(const json& message) { SendRaw(message.dump()); }
  void SendRaw(std::string_view text, bool binary = false) {
    boost::system::error_code ec;
    ws_.binary(binary);
    ws_.write(boost::asio::buffer(text.data(), text.size()), ec);
  }
  // Writes `bytes` to the socket as they are: frames of the test's own making.
  void SendBytes(std::string_view bytes) {
    boost::system::error_code ec;
    boost::asio::write(ws_.next_layer(), boost::asio::buffer(bytes.data(), bytes.size()), ec);
  }
  void Line(std::string_view line) { Send(json{{"line", line}}); }

  // The next frame, or nothing once the connection has closed (Closed() says how).
  std::optional<json> Next() {
    boost::beast::flat_buffer buffer;
    boost::system::error_code ec;
    ws_.read(buffer, ec);
    if (ec) {
      error = ec;
      closed_ = ws_.reason();
      return std::nullopt;
    }
    return json::parse(boost::beast::buffers_to_string(buffer.data()));
  }
  // The text of the frames up to and including the next prompt frame (or the close).
  std::string UntilPrompt() {
    std::string text;
    while (std::optional<json> m = Next()) {
      if (m->contains("text")) text += (*m)["text"].get<std::string>();
      if (m->contains("prompt")) break;
    }
    return text;
  }
  // Sends a line and answers the text up to the next prompt.
  std::string Say(std::string_view line) {
    Line(line);
    return UntilPrompt();
  }
  // Sends a line and answers the text up to the first prompt after `text` (all of it, when
  // the connection closes first).
  std::string Ask(std::string_view line, std::string_view text) {
    Line(line);
    std::string got;
    while (got.find(text) == std::string::npos) {
      const std::size_t before = got.size();
      got += UntilPrompt();
      if (got.size() == before) break;
    }
    return got;
  }
  // Reads to the close, answering the text frames on the way.
  std::string UntilClosed() {
    std::string text;
    while (std::optional<json> m = Next()) {
      if (m->contains("text")) text += (*m)["text"].get<std::string>();
    }
    return text;
  }
  // The close frame's code and reason, once closed.
  const websocket::close_reason& Closed() const { return closed_; }

 private:
  boost::asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
  bool open_ = false;
  websocket::close_reason closed_;
};

// One frame as a client writes it: `opcode` (1 text, 2 binary, 0 continuation), FIN unless
// `more`, masked unless `unmasked`; `length` in the header may lie about the payload.
inline std::string Frame(std::string_view payload, int opcode = 1, bool more = false,
                         bool unmasked = false, std::uint64_t length = ~0ull) {
  if (length == ~0ull) length = payload.size();
  std::string f;
  f.push_back(static_cast<char>((more ? 0 : 0x80) | opcode));
  const char mask = unmasked ? 0 : static_cast<char>(0x80);
  if (length < 126) {
    f.push_back(static_cast<char>(mask | static_cast<char>(length)));
  } else if (length < 65536) {
    f.push_back(static_cast<char>(mask | 126));
    f.push_back(static_cast<char>(length >> 8));
    f.push_back(static_cast<char>(length & 0xFF));
  } else {
    f.push_back(static_cast<char>(mask | 127));
    for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  }
  const std::string key = "\x12\x34\x56\x78";
  if (!unmasked) f += key;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    f.push_back(unmasked ? payload[i] : static_cast<char>(payload[i] ^ key[i % 4]));
  }
  return f;
}

}  // namespace comms::web_peer
