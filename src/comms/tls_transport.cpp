#include "comms/tls_transport.h"

#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "comms/tcp_transport.h"
#include "log/log.h"

namespace comms {

using boost::asio::ip::tcp;

namespace {

// Why `path` cannot be read, or nothing when it can: a missing file is named as such, not as
// whatever OpenSSL makes of it.
std::string unreadable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (in) return {};
  const int error = errno;
  return error != 0 ? std::strerror(error) : "cannot be read";
}

}  // namespace

struct TlsState {
  TlsState(tcp::socket socket, boost::asio::ssl::context& tls)
      : stream(std::move(socket), tls),
        timer(stream.get_executor()),
        executor(stream.get_executor()) {}

  boost::asio::ssl::stream<tcp::socket> stream;
  boost::asio::steady_timer timer;  // bounds the handshake, then the closing alert
  const boost::asio::any_io_executor executor;
  Endpoints ends;
  bool waiting = false;  // the timer guards a handshake or a close in flight
  bool timedOut = false;
  bool cancelled = false;  // the handshake was cancelled
  // The TLS stream's operations take only terminal cancellation; a read is cancelled through
  // this, whatever the kind of cancellation its caller asks for.
  boost::asio::cancellation_signal readCancel;

  // Cuts the socket: what is left unsent goes out in the background unless `abortive`.
  void cut(bool abortive) {
    boost::system::error_code ec;
    tcp::socket& socket = stream.next_layer();
    if (!socket.is_open()) return;
    if (!abortive) socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.set_option(boost::asio::socket_base::linger(abortive, 0), ec);
    socket.close(ec);
  }
};

std::shared_ptr<boost::asio::ssl::context> MakeTlsContext(const std::string& certificate,
                                                          const std::string& key) {
  auto tls = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
  SSL_CTX* native = tls->native_handle();
  // TLS 1.2 at least; the rest of OpenSSL's protocol and cipher defaults stand, minus what no
  // MUD client needs and what only serves attacks on it.
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_options(
      native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  SSL_CTX_set_cipher_list(native, "HIGH:!aNULL:!kRSA:!PSK:!SRP:!MD5:!RC4:!3DES");
  // An idle player's connection gives its read and write buffers back between records.
  SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
  // No session tickets: a player's session is long and one full handshake cheap, and the
  // tickets, sent after the handshake, would hold the greeting back behind the small-write
  // coalescing of the socket until the client acknowledged them.
  SSL_CTX_set_num_tickets(native, 0);
  boost::system::error_code ec;
  if (std::string why = unreadable(certificate); !why.empty()) {
    logging::Printf("Error loading TLS certificate: {}: {}", certificate, why);
    return nullptr;
  }
  tls->use_certificate_chain_file(certificate, ec);
  if (ec) {
    logging::Printf("Error loading TLS certificate: {}: {}", certificate, ec.message());
    return nullptr;
  }
  if (std::string why = unreadable(key); !why.empty()) {
    logging::Printf("Error loading TLS key: {}: {}", key, why);
    return nullptr;
  }
  tls->use_private_key_file(key, boost::asio::ssl::context::pem, ec);
  if (ec) {
    logging::Printf("Error loading TLS key: {}: {}", key, ec.message());
    return nullptr;
  }
  if (SSL_CTX_check_private_key(native) != 1) {
    logging::Printf("Error loading TLS key: {}: it does not match the certificate {}", key,
                    certificate);
    return nullptr;
  }
  return tls;
}

TlsHandshake::TlsHandshake(tcp::socket socket, boost::asio::ssl::context& tls, int receiveBuffer) {
  SetConnectionOptions(socket, receiveBuffer);
  state_ = std::make_shared<TlsState>(std::move(socket), tls);
  state_->ends = EndsOf(state_->stream.next_layer());
}

boost::asio::any_io_executor TlsHandshake::Executor() const {
  return state_->executor;
}

void TlsHandshake::Cancel() {
  state_->cancelled = true;
  if (!state_->waiting) return;
  boost::system::error_code ignored;
  state_->stream.next_layer().cancel(ignored);
}

boost::asio::awaitable<std::unique_ptr<TlsTransport>> TlsHandshake::Run(
    std::chrono::nanoseconds limit, boost::system::error_code& ec) {
  const std::shared_ptr<TlsState> state = state_;
  if (state->cancelled) {
    ec = boost::asio::error::operation_aborted;
    state->cut(true);
    co_return nullptr;
  }
  // A handshake never finished ends as an idle connection does: the timer cuts its socket.
  state->waiting = true;
  state->timer.expires_after(limit);
  state->timer.async_wait([state](const boost::system::error_code& e) {
    if (e || !state->waiting) return;
    state->timedOut = true;
    boost::system::error_code ignored;
    state->stream.next_layer().cancel(ignored);
  });
  co_await state->stream.async_handshake(
      boost::asio::ssl::stream_base::server,
      boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  state->waiting = false;
  state->timer.cancel();
  if (state->timedOut) ec = boost::asio::error::timed_out;
  if (state->cancelled) ec = boost::asio::error::operation_aborted;
  if (ec) {
    state->cut(true);
    co_return nullptr;
  }
  co_return std::make_unique<TlsTransport>(state);
}

boost::asio::any_io_executor TlsTransport::Executor() const {
  return state_->executor;
}

const Endpoints& TlsTransport::Ends() const {
  return state_->ends;
}

boost::asio::awaitable<std::size_t> TlsTransport::ReadSome(std::span<char> into,
                                                           boost::asio::cancellation_slot cancel,
                                                           boost::system::error_code& ec) {
  // A read cancelled leaves the stream as it was: nothing read is lost, and the next read or
  // write goes on from there.
  if (cancel.is_connected()) {
    cancel.assign([state = state_.get()](boost::asio::cancellation_type) {
      state->readCancel.emit(boost::asio::cancellation_type::terminal);
    });
  }
  const std::size_t n = co_await state_->stream.async_read_some(
      boost::asio::buffer(into.data(), into.size()),
      boost::asio::bind_cancellation_slot(
          state_->readCancel.slot(), boost::asio::redirect_error(boost::asio::use_awaitable, ec)));
  if (cancel.is_connected()) cancel.clear();
  // A peer that closes without the closing alert has still ended its input.
  if (ec == boost::asio::ssl::error::stream_truncated) ec = boost::asio::error::eof;
  co_return n;
}

boost::asio::awaitable<std::size_t> TlsTransport::WriteSome(std::string_view bytes,
                                                            boost::asio::cancellation_slot cancel,
                                                            boost::system::error_code& ec) {
  co_return co_await state_->stream.async_write_some(
      boost::asio::buffer(bytes.data(), bytes.size()),
      boost::asio::bind_cancellation_slot(
          cancel, boost::asio::redirect_error(boost::asio::use_awaitable, ec)));
}

boost::system::error_code TlsTransport::Close(bool abortive) {
  if (abortive) {
    state_->cut(true);
    return {};
  }
  // The closing alert goes out in the background; the socket is cut when the peer answers
  // it, or when closeGrace has passed, so that a slow or vanished peer holds nothing long.
  const std::shared_ptr<TlsState> state = state_;
  state->waiting = true;
  state->timer.expires_after(closeGrace);
  state->timer.async_wait([state](const boost::system::error_code& e) {
    if (e || !state->waiting) return;
    state->waiting = false;
    state->cut(false);
  });
  state->stream.async_shutdown([state](const boost::system::error_code&) {
    if (!state->waiting) return;
    state->waiting = false;
    state->timer.cancel();
    state->cut(false);
  });
  return {};
}

}  // namespace comms
