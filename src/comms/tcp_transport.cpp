#include "comms/tcp_transport.h"

#include <utility>

#include <fmt/format.h>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace comms {

std::string EndpointText(const boost::asio::ip::tcp::endpoint& e) {
  const boost::asio::ip::address a = e.address();
  if (a.is_v6()) return fmt::format("[{}]:{}", a.to_string(), e.port());
  return fmt::format("{}:{}", a.to_string(), e.port());
}

void SetConnectionOptions(boost::asio::ip::tcp::socket& socket, int receiveBuffer) {
  // Failures leave the system's defaults, which serve as well.
  boost::system::error_code ec;
  socket.set_option(boost::asio::socket_base::keep_alive(true), ec);
  socket.set_option(boost::asio::socket_base::linger(true, 10), ec);
  socket.set_option(boost::asio::ip::tcp::no_delay(false), ec);
  // The send buffer is the kernel's to size: autotuning lets a player on a slow or distant
  // link receive a whole screen in one round trip, where a fixed small buffer capped it.
  socket.set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer), ec);
}

Endpoints EndsOf(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  Endpoints ends;
  ends.local = EndpointText(socket.local_endpoint(ec));
  const boost::asio::ip::tcp::endpoint remote = socket.remote_endpoint(ec);
  ends.remote = EndpointText(remote);
  ends.remoteHost = remote.address().to_string();
  return ends;
}

TcpTransport::TcpTransport(boost::asio::ip::tcp::socket socket, int receiveBuffer)
    : socket_(std::move(socket)), executor_(socket_.get_executor()) {
  SetConnectionOptions(socket_, receiveBuffer);
  ends_ = EndsOf(socket_);
}

boost::asio::any_io_executor TcpTransport::Executor() const {
  return executor_;
}

boost::asio::awaitable<std::size_t> TcpTransport::ReadSome(std::span<char> into,
                                                           boost::asio::cancellation_slot cancel,
                                                           boost::system::error_code& ec) {
  co_return co_await socket_.async_read_some(
      boost::asio::buffer(into.data(), into.size()),
      boost::asio::bind_cancellation_slot(
          cancel, boost::asio::redirect_error(boost::asio::use_awaitable, ec)));
}

boost::asio::awaitable<std::size_t> TcpTransport::WriteSome(std::string_view bytes,
                                                            boost::asio::cancellation_slot cancel,
                                                            boost::system::error_code& ec) {
  co_return co_await socket_.async_write_some(
      boost::asio::buffer(bytes.data(), bytes.size()),
      boost::asio::bind_cancellation_slot(
          cancel, boost::asio::redirect_error(boost::asio::use_awaitable, ec)));
}

boost::system::error_code TcpTransport::Close(bool abortive) {
  boost::system::error_code ec;
  // What is left in the socket goes out in the background, or, abortively, is dropped at once.
  if (!abortive) socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
  socket_.set_option(boost::asio::socket_base::linger(abortive, 0), ec);
  ec.clear();
  socket_.close(ec);
  return ec;
}

int TcpTransport::HandOverHandle() const {
  return const_cast<boost::asio::ip::tcp::socket&>(socket_).native_handle();
}

}  // namespace comms
