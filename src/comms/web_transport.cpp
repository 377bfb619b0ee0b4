#include "comms/web_transport.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "comms/clean.h"
#include "comms/tcp_transport.h"
#include "comms/web_wire.h"

namespace comms {

namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;

namespace {

// A message buffer grown past this by a long message is given back once it is read.
constexpr std::size_t keptMessage = 512;
// The frames written carry whole messages; the write buffer serves only what Beast frames
// itself, so it stays small.
constexpr std::size_t writeBuffer = 256;

}  // namespace

struct WebState {
  WebState(tcp::socket socket, int receiveBuffer)
      : ws(std::move(socket)),
        inputReady(ws.get_executor()),
        taken(ws.get_executor()),
        closeTimer(ws.get_executor()),
        executor(ws.get_executor()) {
    SetConnectionOptions(ws.next_layer(), receiveBuffer);
    // Each frame is one message queued whole: no need to wait to fill a segment.
    boost::system::error_code ignored;
    ws.next_layer().set_option(tcp::no_delay(true), ignored);
    ends = EndsOf(ws.next_layer());
    ws.read_message_max(maxWebMessage);
    ws.auto_fragment(false);
    ws.write_buffer_bytes(writeBuffer);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = WebTransport::closeGrace;
    timeouts.idle_timeout = WebTransport::pingTimeout;
    timeouts.keep_alive_pings = true;
    ws.set_option(timeouts);
    ws.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
      res.set(boost::beast::http::field::server, "brenmor");
    }));
  }

  websocket::stream<tcp::socket> ws;
  boost::asio::steady_timer inputReady;  // ReadSome waits here for the reader
  boost::asio::steady_timer taken;       // the reader waits here for ReadSome
  boost::asio::steady_timer closeTimer;  // bounds a close
  const boost::asio::any_io_executor executor;
  Endpoints ends;
  // Bounded by the stream's read_message_max, so that an oversized message is refused with 1009.
  boost::beast::flat_buffer message;
  std::string pending;            // line bytes the client has not read yet
  boost::system::error_code end;  // how the input ended, once it has
  int columns = 0;
  bool columnsNew = false;  // a width came that ReadSome has not reported
  bool closing = false;     // a close frame went out or goes: nothing more is written
  bool cut = false;         // the socket is closed
  bool cancelled = false;   // the read waiting was cancelled
  bool corked = false;      // frames are held back to leave in one segment

  // Holds the frames written from now on until uncorked, or lets them go.
  void cork(bool on) {
    if (corked == on) return;
    corked = on;
    const int value = on ? 1 : 0;
    ::setsockopt(ws.next_layer().native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value);
  }

  // Closes the socket: what is left unsent goes out in the background unless `abortive`.
  void cutSocket(bool abortive) {
    if (cut) return;
    cut = true;
    closing = true;
    closeTimer.cancel();
    boost::system::error_code ec;
    tcp::socket& socket = ws.next_layer();
    if (!abortive) socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.set_option(boost::asio::socket_base::linger(abortive, 0), ec);
    socket.close(ec);
  }

  // Wipes what the client has not read: it may hold a password.
  void dropPending() {
    Wipe(pending.data(), pending.size());
    pending.clear();
  }

  // Closes with `reason` in the background; the socket is cut when the peer answers (the
  // reader sees the end) or after closeGrace.
  void closeWith(std::shared_ptr<WebState> self, websocket::close_reason reason) {
    if (closing) return;
    closing = true;
    closeTimer.expires_after(WebTransport::closeGrace);
    closeTimer.async_wait([self](const boost::system::error_code& e) {
      if (!e) self->cutSocket(false);
    });
    ws.async_close(reason, [self](const boost::system::error_code& e) {
      if (e) self->cutSocket(false);
    });
  }

  void endInput(boost::system::error_code ec) {
    if (!end) end = ec;
    inputReady.cancel();
  }
};

namespace {

// Reads the page's messages ahead of the client, until the WebSocket ends. Lines that come
// together (a command and the one after it) reach the client in one read, as over telnet,
// instead of one wake-up each; a client that stops reading holds up the reader once a
// message's worth is waiting, so the WebSocket's input stays bounded as a socket's does.
boost::asio::awaitable<void> readMessages(std::shared_ptr<WebState> s) {
  for (;;) {
    boost::system::error_code ec;
    co_await s->ws.async_read(s->message,
                              boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    if (ec) {
      // A close from the peer or Beast's own refusal of a bad frame (too big: 1009; bad UTF-8,
      // unmasked: 1007, 1002) has been answered already.
      s->endInput(ec == websocket::error::closed ? boost::asio::error::eof : ec);
      s->cutSocket(false);
      co_return;
    }
    std::string payload = boost::beast::buffers_to_string(s->message.data());
    s->message.consume(s->message.size());
    if (s->message.capacity() > keptMessage) s->message.shrink_to_fit();
    if (s->closing) {
      // Read only to see the peer's close frame.
      Wipe(payload.data(), payload.size());
      continue;
    }
    if (!s->ws.got_text()) {
      s->endInput(boost::system::errc::make_error_code(boost::system::errc::bad_message));
      s->closeWith(s, {websocket::close_code::unknown_data, "text frames only"});
      continue;
    }
    web::Message m = web::Read(payload);
    Wipe(payload.data(), payload.size());
    switch (m.kind) {
      case web::Message::Kind::bad:
        s->endInput(boost::system::errc::make_error_code(boost::system::errc::bad_message));
        s->closeWith(s, {websocket::close_code::policy_error, m.error});
        continue;
      case web::Message::Kind::columns:
        s->columns = m.columns;
        s->columnsNew = true;
        s->inputReady.cancel();
        continue;
      case web::Message::Kind::line:
        // One message is one line: line ends within it are spaces.
        std::replace_if(
            m.line.begin(), m.line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        s->pending.append(m.line);
        s->pending.push_back('\n');
        Wipe(m.line.data(), m.line.size());
        break;
    }
    s->inputReady.cancel();
    while (s->pending.size() >= maxWebMessage && !s->closing) {
      s->taken.expires_at(boost::asio::steady_timer::time_point::max());
      co_await s->taken.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    }
  }
}

}  // namespace

boost::asio::awaitable<std::unique_ptr<WebTransport>> AcceptWeb(tcp::socket socket,
                                                                const WebRequest& request,
                                                                int receiveBuffer,
                                                                boost::system::error_code& ec) {
  auto state = std::make_shared<WebState>(std::move(socket), receiveBuffer);
  co_await state->ws.async_accept(request,
                                  boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  if (ec) {
    state->cutSocket(false);
    co_return nullptr;
  }
  boost::asio::co_spawn(state->executor, readMessages(state), boost::asio::detached);
  co_return std::make_unique<WebTransport>(std::move(state));
}

WebTransport::WebTransport(std::shared_ptr<WebState> state) : state_(std::move(state)) {}

WebTransport::~WebTransport() = default;

boost::asio::any_io_executor WebTransport::Executor() const {
  return state_->executor;
}

const Endpoints& WebTransport::Ends() const {
  return state_->ends;
}

int WebTransport::Columns() const {
  return state_->columns;
}

boost::asio::awaitable<std::size_t> WebTransport::ReadSome(std::span<char> into,
                                                           boost::asio::cancellation_slot cancel,
                                                           boost::system::error_code& ec) {
  WebState& s = *state_;
  for (;;) {
    if (!s.pending.empty()) {
      const std::size_t n = std::min(into.size(), s.pending.size());
      std::memcpy(into.data(), s.pending.data(), n);
      const std::size_t was = s.pending.size();
      s.pending.erase(0, n);
      Wipe(s.pending.data() + s.pending.size(), was - s.pending.size());
      if (s.pending.size() < maxWebMessage) s.taken.cancel();
      co_return n;
    }
    if (s.columnsNew) {
      s.columnsNew = false;
      co_return 0;
    }
    if (s.end) {
      ec = s.end;
      co_return 0;
    }
    // Only this wait is cancelled: the WebSocket's own read goes on.
    s.cancelled = false;
    if (cancel.is_connected()) {
      cancel.assign([state = state_.get()](boost::asio::cancellation_type) {
        state->cancelled = true;
        state->inputReady.cancel();
      });
    }
    boost::system::error_code waited;
    s.inputReady.expires_at(boost::asio::steady_timer::time_point::max());
    co_await s.inputReady.async_wait(
        boost::asio::redirect_error(boost::asio::use_awaitable, waited));
    if (cancel.is_connected()) cancel.clear();
    if (s.cancelled) {
      ec = boost::asio::error::operation_aborted;
      co_return 0;
    }
  }
}

boost::asio::awaitable<std::size_t> WebTransport::WriteSome(std::string_view bytes,
                                                            boost::asio::cancellation_slot cancel,
                                                            boost::system::error_code& ec) {
  WebState& s = *state_;
  if (s.closing) {
    ec = boost::asio::error::broken_pipe;
    co_return 0;
  }
  const std::size_t lf = bytes.find('\n');
  const std::string_view frame = bytes.substr(0, lf);
  // The frames of one batch (a delivery's text and its prompt, say) leave in one segment, as
  // a telnet delivery does, instead of a segment each: the socket sends each write at once.
  const bool more = lf != std::string_view::npos && lf + 1 < bytes.size();
  if (more) s.cork(true);
  s.ws.text(true);
  co_await s.ws.async_write(
      boost::asio::buffer(frame.data(), frame.size()),
      boost::asio::bind_cancellation_slot(
          cancel, boost::asio::redirect_error(boost::asio::use_awaitable, ec)));
  if (!more || ec) s.cork(false);
  if (ec) co_return 0;
  co_return lf == std::string_view::npos ? bytes.size() : lf + 1;
}

boost::system::error_code WebTransport::Close(bool abortive) {
  WebState& s = *state_;
  s.dropPending();
  s.taken.cancel();
  if (abortive) {
    s.cutSocket(true);
    return {};
  }
  s.closeWith(state_, {websocket::close_code::normal});
  return {};
}

}  // namespace comms
