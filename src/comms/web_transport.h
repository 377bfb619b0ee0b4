#pragma once
// A transport over a WebSocket (after the HTTP upgrade, which http_session does). Its bytes are
// the web wire (web_wire.h): each line its client queues is written as one text frame; what it
// reads are the lines of the page's {"line": ...} messages, each ended with a line feed, and
// the width of {"columns": n} (a read of no bytes, then Columns()).
//
// The page's messages are read by a coroutine of the transport's own, one message ahead: it
// waits until the client has taken a message's bytes before it reads the next, so a client
// that does not read stops reading the socket as it would over TCP, and a client's cancelled
// read never cuts the WebSocket. A message over maxMessage, a binary frame, or a message not of
// the wire's shape closes the connection with 1009, 1003 or 1008 and a reason. Pings keep idle
// proxies from dropping the connection, and a peer that answers nothing for pingTimeout is cut.
//
// Internal to comms. Thread-safety: as Transport.

#include <chrono>
#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

#include "comms/transport.h"

namespace comms {

// The longest message the page may send.
inline constexpr std::size_t maxWebMessage = 4 * 1024;

struct WebState;

class WebTransport final : public Transport {
 public:
  // Made by AcceptWeb.
  explicit WebTransport(std::shared_ptr<WebState> state);
  ~WebTransport() override;

  // Transport
  boost::asio::any_io_executor Executor() const override;
  const Endpoints& Ends() const override;
  TransportKind Kind() const override { return TransportKind::web; }
  int Columns() const override;
  boost::asio::awaitable<std::size_t> ReadSome(std::span<char> into,
                                               boost::asio::cancellation_slot cancel,
                                               boost::system::error_code& ec) override;
  // Writes the first line of `bytes` as one text frame, answering the bytes it took (the line
  // feed included).
  boost::asio::awaitable<std::size_t> WriteSome(std::string_view bytes,
                                                boost::asio::cancellation_slot cancel,
                                                boost::system::error_code& ec) override;
  // Unless `abortive`, sends a close frame (1000) in the background and cuts the socket once
  // the peer answers or closeGrace has passed.
  boost::system::error_code Close(bool abortive) override;

  static constexpr std::chrono::seconds closeGrace{2};
  // How long a peer may stay silent (pings go out after half of it) before it is cut.
  static constexpr std::chrono::seconds pingTimeout{60};

 private:
  std::shared_ptr<WebState> state_;  // shared with the reader and the background close
};

using WebRequest = boost::beast::http::request<boost::beast::http::empty_body>;

// Accepts the upgrade `request` (read from `socket`) and answers the transport, or nothing with
// `ec` set once the refusal (400, or 426 for another version) has been written.
boost::asio::awaitable<std::unique_ptr<WebTransport>> AcceptWeb(boost::asio::ip::tcp::socket socket,
                                                                const WebRequest& request,
                                                                int receiveBuffer,
                                                                boost::system::error_code& ec);

}  // namespace comms
