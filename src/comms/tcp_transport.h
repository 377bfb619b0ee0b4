#pragma once
// A transport over a TCP socket, with the options every connection gets: keep-alive, a
// lingering close, small writes coalesced, a small receive buffer; the send buffer is the
// kernel's to size.
//
// Internal to comms. Thread-safety: as Transport.

#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "comms/transport.h"

namespace comms {

// An endpoint as it is written in log lines: host:port, an IPv6 host in brackets.
std::string EndpointText(const boost::asio::ip::tcp::endpoint& e);
// Sets the options every connection's socket gets; `receiveBuffer` is the receive buffer's size.
void SetConnectionOptions(boost::asio::ip::tcp::socket& socket, int receiveBuffer);
// The two ends of a connected socket.
Endpoints EndsOf(const boost::asio::ip::tcp::socket& socket);

class TcpTransport final : public Transport {
 public:
  // Takes `socket` over and sets its options; `receiveBuffer` is the receive buffer's size.
  TcpTransport(boost::asio::ip::tcp::socket socket, int receiveBuffer);

  // Transport
  boost::asio::any_io_executor Executor() const override;
  TransportKind Kind() const override { return TransportKind::tcp; }
  const Endpoints& Ends() const override { return ends_; }
  boost::asio::awaitable<std::size_t> ReadSome(std::span<char> into,
                                               boost::asio::cancellation_slot cancel,
                                               boost::system::error_code& ec) override;
  boost::asio::awaitable<std::size_t> WriteSome(std::string_view bytes,
                                                boost::asio::cancellation_slot cancel,
                                                boost::system::error_code& ec) override;
  boost::system::error_code Close(bool abortive) override;
  int HandOverHandle() const override;

 private:
  boost::asio::ip::tcp::socket socket_;
  const boost::asio::any_io_executor executor_;
  Endpoints ends_;
};

}  // namespace comms
