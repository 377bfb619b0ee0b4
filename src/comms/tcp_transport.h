#pragma once
// A transport over a TCP socket, with the options every connection gets: keep-alive, a
// lingering close, small writes coalesced, a small receive buffer; the send buffer is the
// kernel's to size.
//
// Internal to comms. Thread-safety: as Transport.

#include <memory>

#include <asio/ip/tcp.hpp>

#include "comms/transport.h"

namespace comms {

// An endpoint as it is written in log lines: host:port, an IPv6 host in brackets.
std::string EndpointText(const asio::ip::tcp::endpoint& e);
// Sets the options every connection's socket gets; `receiveBuffer` is the receive buffer's size.
void SetConnectionOptions(asio::ip::tcp::socket& socket, int receiveBuffer);
// The two ends of a connected socket.
Endpoints EndsOf(const asio::ip::tcp::socket& socket);

class TcpTransport final : public Transport {
 public:
  // Takes `socket` over and sets its options; `receiveBuffer` is the receive buffer's size.
  TcpTransport(asio::ip::tcp::socket socket, int receiveBuffer);

  // Transport
  asio::any_io_executor Executor() const override;
  const Endpoints& Ends() const override { return ends_; }
  asio::awaitable<std::size_t> ReadSome(std::span<char> into, asio::cancellation_slot cancel,
                                        asio::error_code& ec) override;
  asio::awaitable<std::size_t> WriteSome(std::string_view bytes, asio::cancellation_slot cancel,
                                         asio::error_code& ec) override;
  asio::error_code Close(bool abortive) override;

 private:
  asio::ip::tcp::socket socket_;
  const asio::any_io_executor executor_;
  Endpoints ends_;
};

}  // namespace comms
