#pragma once
// Transport: the byte stream under one connection. The client above it (telnet or plain lines,
// the front end, the game) is the same whatever carries the bytes: a TCP socket, TLS over one,
// or a WebSocket (web_transport.h).
//
// Internal to comms (it speaks Asio). Thread-safety: a transport is used only on its executor,
// which runs one handler at a time; at most one read and one write are in flight at once.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/system/error_code.hpp>

namespace comms {

// What carries a connection's bytes: a TCP socket, TLS over one, or a WebSocket (whose client
// speaks the web wire instead of telnet).
enum class TransportKind { tcp, tls, web };

// The two ends of a connection as log lines write them: host:port, an IPv6 host in brackets.
struct Endpoints {
  std::string local;
  std::string remote;
  std::string remoteHost;  // the remote address alone
};

class Transport {
 public:
  virtual ~Transport() = default;

  // Where the connection's handlers run; its timers belong there too.
  virtual boost::asio::any_io_executor Executor() const = 0;
  virtual const Endpoints& Ends() const = 0;
  virtual TransportKind Kind() const = 0;
  // The width the peer reported last (characters a line has room for), or 0 for none; only a
  // WebSocket's peer reports one. Read after ReadSome.
  virtual int Columns() const { return 0; }
  // Reads what has arrived into `into`, waiting for at least one byte; sets `ec` at the end of
  // the input (boost::asio::error::eof), on a failure, or when `cancel` fires (operation_aborted).
  virtual boost::asio::awaitable<std::size_t> ReadSome(std::span<char> into,
                                                       boost::asio::cancellation_slot cancel,
                                                       boost::system::error_code& ec) = 0;
  // Writes some of `bytes`, at least one unless `ec` is set; as ReadSome for `cancel`.
  virtual boost::asio::awaitable<std::size_t> WriteSome(std::string_view bytes,
                                                        boost::asio::cancellation_slot cancel,
                                                        boost::system::error_code& ec) = 0;
  // Ends the connection. Unless `abortive`, what is still unsent goes out in the background;
  // closing never waits on a slow reader. Answers the failure of the close, if any.
  virtual boost::system::error_code Close(bool abortive) = 0;
  // The socket's descriptor, for a restart to pass to the new process; -1 when the connection
  // cannot move (its state lives in this process, as a TLS session's does).
  virtual int HandOverHandle() const { return -1; }
};

}  // namespace comms
