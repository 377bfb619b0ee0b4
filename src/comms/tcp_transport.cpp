#include "comms/tcp_transport.h"

#include <utility>

#include <fmt/format.h>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

namespace comms {

std::string EndpointText(const asio::ip::tcp::endpoint& e) {
  const asio::ip::address a = e.address();
  if (a.is_v6()) return fmt::format("[{}]:{}", a.to_string(), e.port());
  return fmt::format("{}:{}", a.to_string(), e.port());
}

void SetConnectionOptions(asio::ip::tcp::socket& socket, int receiveBuffer) {
  // Failures leave the system's defaults, which serve as well.
  asio::error_code ec;
  socket.set_option(asio::socket_base::keep_alive(true), ec);
  socket.set_option(asio::socket_base::linger(true, 10), ec);
  socket.set_option(asio::ip::tcp::no_delay(false), ec);
  // The send buffer is the kernel's to size: autotuning lets a player on a slow or distant
  // link receive a whole screen in one round trip, where a fixed small buffer capped it.
  socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer), ec);
}

Endpoints EndsOf(const asio::ip::tcp::socket& socket) {
  asio::error_code ec;
  Endpoints ends;
  ends.local = EndpointText(socket.local_endpoint(ec));
  const asio::ip::tcp::endpoint remote = socket.remote_endpoint(ec);
  ends.remote = EndpointText(remote);
  ends.remoteHost = remote.address().to_string();
  return ends;
}

TcpTransport::TcpTransport(asio::ip::tcp::socket socket, int receiveBuffer)
    : socket_(std::move(socket)), executor_(socket_.get_executor()) {
  SetConnectionOptions(socket_, receiveBuffer);
  ends_ = EndsOf(socket_);
}

asio::any_io_executor TcpTransport::Executor() const {
  return executor_;
}

asio::awaitable<std::size_t> TcpTransport::ReadSome(std::span<char> into,
                                                    asio::cancellation_slot cancel,
                                                    asio::error_code& ec) {
  co_return co_await socket_.async_read_some(
      asio::buffer(into.data(), into.size()),
      asio::bind_cancellation_slot(cancel, asio::redirect_error(asio::use_awaitable, ec)));
}

asio::awaitable<std::size_t> TcpTransport::WriteSome(std::string_view bytes,
                                                     asio::cancellation_slot cancel,
                                                     asio::error_code& ec) {
  co_return co_await socket_.async_write_some(
      asio::buffer(bytes.data(), bytes.size()),
      asio::bind_cancellation_slot(cancel, asio::redirect_error(asio::use_awaitable, ec)));
}

asio::error_code TcpTransport::Close(bool abortive) {
  asio::error_code ec;
  // What is left in the socket goes out in the background, or, abortively, is dropped at once.
  if (!abortive) socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  socket_.set_option(asio::socket_base::linger(abortive, 0), ec);
  ec.clear();
  socket_.close(ec);
  return ec;
}

}  // namespace comms
