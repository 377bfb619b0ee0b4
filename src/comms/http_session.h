#pragma once
// One HTTP connection to the web listener, on its connection's event loop: GET of the client's
// files, /healthz and /metrics, and GET /ws, whose upgrade ends the session and hands the
// connection over as a WebTransport. Requests are read by Beast with limits: headers of at
// most maxHeaders (431 above), no body, each request within requestTimeout (a slow or silent
// peer is cut), answers written within the same time. Methods but GET get 405, paths outside
// the client's files 404, a WebSocket from another origin 403, /metrics from an address not
// allowed 403, and anything else malformed 400; every error closes the connection.
//
// Internal to comms. Thread-safety: on the socket's executor only, but Cancel.

#include <chrono>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "comms/http_site.h"
#include "comms/web_transport.h"

namespace comms {

inline constexpr std::size_t maxHeaders = 8 * 1024;
inline constexpr std::chrono::seconds requestTimeout{10};

struct HttpState;

class HttpSession {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, const WebSite& site, int receiveBuffer);
  ~HttpSession();

  boost::asio::any_io_executor Executor() const;
  // Answers requests until the connection ends (nothing) or a WebSocket opens (its transport).
  boost::asio::awaitable<std::unique_ptr<WebTransport>> Run();
  // Cuts the connection, before or while Run waits; on the executor.
  void Cancel();

 private:
  std::shared_ptr<HttpState> state_;
};

}  // namespace comms
