#include "comms/tcp_transport.h"

#include <utility>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

namespace comms {

std::string EndpointText(const asio::ip::tcp::endpoint& e) {
  const asio::ip::address a = e.address();
  if (a.is_v6()) return fmt::format("[{}]:{}", a.to_string(), e.port());
  return fmt::format("{}:{}", a.to_string(), e.port());
}

TcpTransport::TcpTransport(asio::ip::tcp::socket socket, int receiveBuffer)
    : socket_(std::move(socket)), executor_(socket_.get_executor()) {
  // Failures leave the system's defaults, which serve as well.
  asio::error_code ec;
  socket_.set_option(asio::socket_base::keep_alive(true), ec);
  socket_.set_option(asio::socket_base::linger(true, 10), ec);
  socket_.set_option(asio::ip::tcp::no_delay(false), ec);
  // The send buffer is the kernel's to size: autotuning lets a player on a slow or distant
  // link receive a whole screen in one round trip, where a fixed small buffer capped it.
  socket_.set_option(asio::socket_base::receive_buffer_size(receiveBuffer), ec);
  ends_.local = EndpointText(socket_.local_endpoint(ec));
  const asio::ip::tcp::endpoint remote = socket_.remote_endpoint(ec);
  ends_.remote = EndpointText(remote);
  ends_.remoteHost = remote.address().to_string();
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
