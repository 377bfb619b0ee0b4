#pragma once
// A transport over TLS on a TCP socket, with the socket options of TcpTransport. The server's
// one TLS context is made at start-up from the certificate and key files (TLS 1.2 or 1.3, no
// compression, no renegotiation); each connection's handshake runs before its client starts,
// bounded by Server.IdleTimeout, so that a handshake never finished holds no lease and closes
// as an idle connection does. After the handshake the bytes are the same as on the plain port.
//
// Internal to comms. Thread-safety: as Transport; the context is shared by every connection
// and only read once made.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>

#include "comms/transport.h"

namespace comms {

// The server's TLS context from the PEM files at `certificate` and `key`, or nothing after
// logging why not, naming the file at fault.
std::shared_ptr<boost::asio::ssl::context> MakeTlsContext(const std::string& certificate,
                                                          const std::string& key);

class TlsTransport;

// A TLS connection's stream and timer, shared with the handlers that may outlive its transport.
struct TlsState;

// The server's side of one handshake, on the executor of its socket.
class TlsHandshake {
 public:
  // Takes `socket` over and sets its options; `receiveBuffer` is the receive buffer's size.
  TlsHandshake(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
               int receiveBuffer);

  boost::asio::any_io_executor Executor() const;
  // Shakes hands, waiting at most `limit`. Answers the transport, or nothing with `ec` set
  // (boost::asio::error::timed_out when the limit passed first) after cutting the socket. Once
  // only.
  boost::asio::awaitable<std::unique_ptr<TlsTransport>> Run(std::chrono::nanoseconds limit,
                                                            boost::system::error_code& ec);
  // Ends the handshake at once, before or while Run waits; on the executor.
  void Cancel();

 private:
  std::shared_ptr<TlsState> state_;
};

class TlsTransport final : public Transport {
 public:
  // Made by TlsHandshake.
  explicit TlsTransport(std::shared_ptr<TlsState> state) : state_(std::move(state)) {}

  // Transport
  boost::asio::any_io_executor Executor() const override;
  TransportKind Kind() const override { return TransportKind::tls; }
  const Endpoints& Ends() const override;
  boost::asio::awaitable<std::size_t> ReadSome(std::span<char> into,
                                               boost::asio::cancellation_slot cancel,
                                               boost::system::error_code& ec) override;
  boost::asio::awaitable<std::size_t> WriteSome(std::string_view bytes,
                                                boost::asio::cancellation_slot cancel,
                                                boost::system::error_code& ec) override;
  // Unless `abortive`, sends the closing alert in the background and closes the socket once
  // the peer answers or closeGrace has passed, whichever comes first.
  boost::system::error_code Close(bool abortive) override;

  // How long a close waits in the background for the peer's closing alert.
  static constexpr std::chrono::seconds closeGrace{2};

 private:
  std::shared_ptr<TlsState> state_;  // shared with the background close
};

}  // namespace comms
