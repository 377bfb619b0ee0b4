/*
 * Serves one HTTP connection as a coroutine: Run reads a request, has route or readFailure turn it
 * into an Answer, writes that as a response and loops until a read or write fails, an answer asks
 * to close, or the session is cancelled. An empty result from route means /ws, where Run checks
 * the upgrade and the origin itself and then gives the socket to AcceptWeb. The stream, the site
 * and the cancelled flag sit in HttpState, held by both HttpSession and Run. A loop that ends
 * without an upgrade goes through the closing steps at the end of Run.
 */
#include "comms/http_session.h"

#include <array>
#include <optional>
#include <utility>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "comms/tcp_transport.h"

namespace comms {

namespace http = boost::beast::http;
using boost::asio::ip::tcp;

namespace {

// How long and how much a closing connection reads of what its peer still sends.
constexpr std::chrono::seconds lingerTime{1};
constexpr std::size_t lingerBytes = 64 * 1024;

constexpr std::string_view contentSecurity =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'";

// What a request gets back, before it becomes an HTTP response. body is only a view, of a literal
// or of a WebFile held by the site, so its target must outlive the write; a non-empty owned takes
// precedence over it.
struct Answer {
  http::status status = http::status::ok;
  std::string_view type = "text/plain; charset=utf-8";
  std::string_view body;
  std::string owned;  // the body when it is made for this answer
  bool close = false;
};

Answer answer(http::status status, std::string_view type, std::string_view body) {
  Answer a;
  a.status = status;
  a.type = type;
  a.body = body;
  return a;
}

// An error closes the connection.
Answer error(http::status status, std::string_view body) {
  Answer a = answer(status, "text/plain; charset=utf-8", body);
  a.close = true;
  return a;
}

}  // namespace

struct HttpState {
  HttpState(tcp::socket socket, const WebSite& s, int buffer)
      : stream(std::move(socket)), site(s), receiveBuffer(buffer) {
    SetConnectionOptions(stream.socket(), receiveBuffer);
    boost::system::error_code ec;
    // Taken without throwing: if the peer is already gone, remote is the unspecified address,
    // which is not loopback.
    remote = stream.socket().remote_endpoint(ec).address();
  }

  boost::beast::tcp_stream stream;
  const WebSite& site;
  const int receiveBuffer;
  boost::asio::ip::address remote;
  bool cancelled = false;
};

namespace {

// The answer to a request that is not an upgrade, or nothing for /ws (the caller upgrades).
std::optional<Answer> route(const HttpState& s, const WebRequest& req) {
  if (req.method() != http::verb::get) return error(http::status::method_not_allowed, "GET only\n");
  const std::string_view target = req.target();
  if (!target.starts_with('/')) return error(http::status::bad_request, "Bad request\n");
  // Without a '?', find gives npos and substr keeps the whole target; "/ws?x=1" becomes "/ws".
  const std::string_view path = target.substr(0, target.find('?'));
  if (path == "/ws") return std::nullopt;
  if (path == "/healthz") return answer(http::status::ok, "text/plain; charset=utf-8", "ok\n");
  if (path == "/metrics") {
    if (!s.site.MetricsAllowed(s.remote)) return error(http::status::forbidden, "Forbidden\n");
    Answer a = answer(http::status::ok, "text/plain; version=0.0.4; charset=utf-8", {});
    // The text is made anew for each request, so the answer must own it; body stays empty.
    a.owned = s.site.Metrics();
    return a;
  }
  if (const WebFile* f = s.site.File(path); f != nullptr) {
    return answer(http::status::ok, f->contentType, f->body);
  }
  return error(http::status::not_found, "Not found\n");
}

// Why a request could not be read, as an answer; nothing when the peer is gone or too slow.
std::optional<Answer> readFailure(const boost::system::error_code& ec) {
  // Either limit may be hit first, the parser's on the header or the buffer's on its size, and
  // both get the same answer.
  if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
    return error(http::status::request_header_fields_too_large, "Headers too large\n");
  }
  if (ec == http::error::end_of_stream || ec == boost::beast::error::timeout ||
      ec == boost::asio::error::eof || ec == boost::asio::error::operation_aborted ||
      ec == boost::asio::error::connection_reset) {
    return std::nullopt;
  }
  return error(http::status::bad_request, "Bad request\n");
}

}  // namespace

HttpSession::HttpSession(tcp::socket socket, const WebSite& site, int receiveBuffer)
    : state_(std::make_shared<HttpState>(std::move(socket), site, receiveBuffer)) {}

HttpSession::~HttpSession() = default;

boost::asio::any_io_executor HttpSession::Executor() const {
  return state_->stream.get_executor();
}

void HttpSession::Cancel() {
  state_->cancelled = true;
  // This ends only an operation that is pending now; the flag set above stops Run when it is
  // between operations or not yet started.
  state_->stream.cancel();
}

boost::asio::awaitable<std::unique_ptr<WebTransport>> HttpSession::Run() {
  // Keeps the state alive while the coroutine is suspended, even if the HttpSession is destroyed
  // meanwhile.
  const std::shared_ptr<HttpState> keep = state_;
  HttpState& s = *state_;
  // Lives outside the loop because a read may take in the start of the next request too. It can
  // grow to 8192 + 1024 = 9216 bytes.
  boost::beast::flat_buffer buffer(maxHeaders + 1024);
  for (;;) {
    if (s.cancelled) break;
    boost::system::error_code ec;
    // A parser reads one message only, so each turn needs a new one.
    http::request_parser<http::empty_body> parser;
    parser.header_limit(maxHeaders);
    // A request announcing a body fails to read, and readFailure makes that a 400.
    parser.body_limit(0);
    s.stream.expires_after(requestTimeout);
    co_await http::async_read(s.stream, buffer, parser,
                              boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    std::optional<Answer> answer;
    if (ec) {
      answer = readFailure(ec);
      if (!answer) break;
    } else {
      const WebRequest& req = parser.get();
      answer = route(s, req);
      if (!answer) {
        if (!boost::beast::websocket::is_upgrade(req)) {
          answer = error(http::status::bad_request, "WebSocket upgrade expected\n");
        } else if (!s.site.OriginAllowed(req[http::field::origin], req[http::field::host])) {
          answer = error(http::status::forbidden, "Origin not allowed\n");
        } else {
          // The deadline is for single requests; it is lifted before the socket leaves the stream.
          // From here the closing steps below no longer apply, as the stream has no connection
          // left to close.
          s.stream.expires_never();
          boost::system::error_code wec;
          std::unique_ptr<WebTransport> transport =
              co_await AcceptWeb(s.stream.release_socket(), req, s.receiveBuffer, wec);
          co_return transport;
        }
      }
      // The peer may ask to close, or speak a version that closes by default. After a failed read
      // this is not asked, since the request may be incomplete and the answer closes anyway.
      if (!req.keep_alive()) answer->close = true;
    }
    http::response<http::span_body<const char>> res;
    res.version(11);
    res.result(answer->status);
    res.set(http::field::server, "brenmor");
    res.set(http::field::content_type, answer->type);
    res.set(http::field::cache_control, "no-cache");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("Content-Security-Policy", contentSecurity);
    if (answer->status == http::status::method_not_allowed) res.set(http::field::allow, "GET");
    // Chosen here, not in route: a view of owned made earlier could dangle once the Answer is
    // moved. The response refers to these bytes without copying, so answer must stay untouched
    // until the write is done.
    const std::string_view body = answer->owned.empty() ? answer->body : answer->owned;
    res.body() = http::span_body<const char>::value_type(body.data(), body.size());
    // Depends on the version set above, which decides whether a Connection header is needed.
    res.keep_alive(!answer->close);
    // Sets Content-Length from the body, so that a peer on a kept connection knows where the
    // answer ends.
    res.prepare_payload();
    s.stream.expires_after(requestTimeout);
    co_await http::async_write(s.stream, res,
                               boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    if (ec || answer->close) break;
  }
  // After the last answer, what the peer still sends is read (a little, for a little while),
  // so that closing with unread bytes does not reset the answer away.
  boost::system::error_code ec;
  tcp::socket& socket = s.stream.socket();
  socket.shutdown(tcp::socket::shutdown_send, ec);
  if (!s.cancelled) {
    std::array<char, 1024> scratch{};
    std::size_t read = 0;
    // Set once for the whole loop, so the second covers all the reads together, not each one.
    s.stream.expires_after(lingerTime);
    // The total is checked before a read, so it can pass 65536 by at most 1023 bytes. A failed
    // shutdown leaves ec set and skips the loop.
    while (!ec && read < lingerBytes) {
      read += co_await s.stream.async_read_some(
          boost::asio::buffer(scratch),
          boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    }
  }
  socket.set_option(boost::asio::socket_base::linger(false, 0), ec);
  s.stream.close();
  co_return nullptr;
}

}  // namespace comms
