#include "comms/listener.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "comms/client.h"
#include "comms/context.h"
#include "comms/handover.h"
#include "comms/handover_out.h"
#include "comms/http_session.h"
#include "comms/http_site.h"
#include "comms/metrics.h"
#include "comms/quota.h"
#include "comms/server_tuning.h"
#include "comms/status.h"
#include "comms/tcp_transport.h"
#include "comms/tls_transport.h"
#include "comms/web_transport.h"
#include "config/config.h"
#include "log/log.h"
#include "message/buffer.h"
#include "threads/mutex.h"

namespace comms {
namespace {

using boost::asio::ip::tcp;

constexpr std::string_view tooManyText =
    "\033[31m\nToo many repeat connections. Please try again later.\n\n\033[0m";
// After a failed accept (out of descriptors, say) the next try waits this long, so that the
// log is not flooded while the condition lasts.
constexpr std::chrono::milliseconds acceptBackoff{50};
// How long a restart's new process waits for each message of the old one.
constexpr int handoverLimit = 60 * 1000;
// How often a stop looks whether every client has closed.
constexpr std::chrono::milliseconds stopPoll{10};
// Descriptors the server needs besides its connections: the log, the world's and players'
// files, the io_context's own.
constexpr std::int64_t spareFiles = 64;

// Server.IdleTimeout as a timer can take it, for the TLS handshake.
std::chrono::nanoseconds handshakeLimit() {
  constexpr std::chrono::nanoseconds longest = std::chrono::hours(24 * 365 * 100);
  return std::clamp(config::Server.IdleTimeout, std::chrono::nanoseconds::zero(), longest);
}

// A TLS setting's file: relative to the data directory unless absolute.
std::string dataFile(const std::string& path) {
  const std::filesystem::path p(path);
  if (p.is_absolute()) return path;
  return (std::filesystem::path(config::Server.DataDir) / p).string();
}

// Refuses a connection over its quota: says why, then lets it go at once, without a
// lingering close.
void refuse(tcp::socket& socket) {
  boost::system::error_code ec;
  socket.shutdown(tcp::socket::shutdown_receive, ec);
  // Never waits: a new connection's send buffer has room for the few bytes.
  socket.non_blocking(true, ec);
  socket.write_some(boost::asio::buffer(tooManyText), ec);
  socket.set_option(boost::asio::socket_base::keep_alive(false), ec);
  socket.set_option(boost::asio::socket_base::linger(true, 0), ec);
  socket.shutdown(tcp::socket::shutdown_send, ec);
  socket.close(ec);
}

// What an accept loop serves.
enum class PortKind { plain, tls, web };

}  // namespace

class Server::impl {
 public:
  impl(ServerOptions options, ServerTuning tuning)
      : opt_(std::move(options)),
        tuning_(std::move(tuning)),
        context_(std::make_shared<Context>(config::Server.MaxPlayers, tuning_.writeTimeout,
                                           tuning_.receiveBuffer)),
        contexts_(makeContexts(tuning_.threads)),
        strand_(boost::asio::make_strand(*contexts_.front())),
        resumeAccept_(strand_) {
    if (!tuning_.now) tuning_.now = WallClock;
    quota_.emplace(tuning_.now);
    if (!setUp()) return;
    setUpTls();
    setUpWeb();
    for (const auto& ioc : contexts_) work_.emplace_back(ioc->get_executor());
    boost::asio::co_spawn(strand_, acceptLoop(*acceptor_, PortKind::plain), boost::asio::detached);
    if (tlsAcceptor_)
      boost::asio::co_spawn(strand_, acceptLoop(*tlsAcceptor_, PortKind::tls),
                            boost::asio::detached);
    if (webAcceptor_)
      boost::asio::co_spawn(strand_, acceptLoop(*webAcceptor_, PortKind::web),
                            boost::asio::detached);
    for (const auto& ioc : contexts_) threads_.emplace_back([ioc = ioc.get()] { ioc->run(); });
    if (opt_.handover >= 0) takeConnections();
  }

  ~impl() {
    if (!Listening()) return;
    Stop();
    Wait();
  }

  bool Listening() const { return acceptor_.has_value(); }
  std::uint16_t Port() const { return port_; }
  std::uint16_t TlsPort() const { return tlsPort_; }
  std::uint16_t WebPort() const { return webPort_; }

  void StopOnSignals() {
    if (!Listening()) return;
    signals_.emplace(strand_, SIGINT, SIGTERM);
    signals_->async_wait(boost::asio::bind_executor(
        strand_, [this](const boost::system::error_code& ec, int /*signal*/) {
          if (ec) return;
          // The default action is back for the next signal: it ends the process at once.
          boost::system::error_code ignored;
          signals_->clear(ignored);
          Stop();
        }));
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  }

  void Stop() {
    {
      const threads::MutexLock lock(mu_);
      if (!Listening() || stopRequested_) return;
      stopRequested_ = true;
    }
    boost::asio::co_spawn(strand_, shutdown(), boost::asio::detached);
  }

  std::string HandOver(int socket) {
    if (!Listening()) return "the server is not listening";
    const std::size_t loops = 1 + (tlsAcceptor_ ? 1 : 0) + (webAcceptor_ ? 1 : 0);
    boost::asio::post(strand_, [this] {
      acceptPaused_ = true;
      boost::system::error_code ignored;
      acceptor_->cancel(ignored);
      if (tlsAcceptor_) tlsAcceptor_->cancel(ignored);
      if (webAcceptor_) webAcceptor_->cancel(ignored);
    });
    bool parked = false;
    {
      threads::UniqueLock lock(mu_);
      parked = parkedCv_.wait_for(
          lock.native(), std::chrono::seconds(5),
          [&]() NO_THREAD_SAFETY_ANALYSIS { return parkedLoops_ == loops || stopRequested_; });
      if (stopRequested_) parked = false;
    }
    std::string why = "the server is stopping";
    if (parked) {
      using Port = ListeningSocket::Kind;
      std::vector<ListeningSocket> listeners{{acceptor_->native_handle(), Port::plain}};
      if (tlsAcceptor_) listeners.push_back({tlsAcceptor_->native_handle(), Port::tls});
      if (webAcceptor_) listeners.push_back({webAcceptor_->native_handle(), Port::web});
      why = HandOverConnections(*context_, socket, listeners);
    }
    if (!why.empty()) {
      boost::asio::post(strand_, [this] {
        acceptPaused_ = false;
        resumeAccept_.cancel();
      });
    }
    return why;
  }

  StopReport Wait() {
    if (!Listening()) return {};
    {
      threads::UniqueLock lock(mu_);
      while (!stopped_) stoppedCv_.wait(lock.native());
    }
    if (!threads_.empty()) {
      work_.clear();
      for (const auto& ioc : contexts_) ioc->stop();
      for (std::thread& t : threads_) t.join();
      threads_.clear();
    }
    return {context_->saved.load(), context_->saveFailed.load()};
  }

 private:
  // One event loop a thread, one thread a processor this process may run on (so that
  // `taskset` chooses how many), unless `threads` says otherwise. A connection lives on one loop
  // for good: its reads, its writes and the commands it runs never hop from thread to thread,
  // which on one loop shared by every thread cost more in wake-ups than the commands themselves.
  static std::vector<std::unique_ptr<boost::asio::io_context>> makeContexts(unsigned threads) {
    const unsigned n = threads != 0 ? threads : message::UsableProcessors();
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    for (unsigned i = 0; i < n; ++i) {
      auto context = std::make_unique<boost::asio::io_context>(1);
      // A loop's reactor (an epoll, an eventfd and a timerfd) is made with its first I/O object:
      // a timer makes it now, so that every descriptor the server holds besides its connections
      // is there from the start, not opened when a loop's first connection comes.
      boost::asio::steady_timer{*context};
      contexts.push_back(std::move(context));
    }
    return contexts;
  }

  bool setUp() {
    if (opt_.handover >= 0) return takeListeners();
    std::optional<tcp::acceptor> acceptor = listen(opt_.port, "");
    if (!acceptor) return false;
    port_ = acceptor->local_endpoint().port();
    acceptor_.emplace(std::move(*acceptor));
    return true;
  }

  // The TLS listener, when Server.TLSPort asks for one: without a usable certificate and key
  // (the log says which file is at fault), or its port, the plain listener serves alone.
  void setUpTls() {
    if (opt_.handover >= 0) return;  // taken over with the plain one
    SetTlsPort(0);
    if (config::Server.TLSPort.empty()) return;
    tls_ = MakeTlsContext(dataFile(config::Server.TLSCertificate), dataFile(config::Server.TLSKey));
    if (tls_ == nullptr) return;
    std::optional<tcp::acceptor> acceptor = listen(config::Server.TLSPort, "TLS ");
    if (!acceptor) {
      tls_.reset();
      return;
    }
    tlsPort_ = acceptor->local_endpoint().port();
    tlsAcceptor_.emplace(std::move(*acceptor));
    SetTlsPort(tlsPort_);
  }

  // The web listener, when Server.WebPort asks for one; without its port the others serve
  // alone.
  void setUpWeb() {
    if (opt_.handover >= 0) return;  // taken over with the plain one
    if (config::Server.WebPort.empty()) return;
    makeSite();
    std::optional<tcp::acceptor> acceptor = listen(config::Server.WebPort, "web ");
    if (!acceptor) return;
    webPort_ = acceptor->local_endpoint().port();
    webAcceptor_.emplace(std::move(*acceptor));
  }

  void makeSite() {
    site_ = std::make_unique<WebSite>(dataFile("web"), config::Server.WebOrigins,
                                      config::Server.MetricsFrom,
                                      [context = context_] { return MetricsText(*context); });
  }

  // An acceptor listening on opt_.host:`port`, or nothing after logging why not.
  std::optional<tcp::acceptor> listen(const std::string& port, std::string_view kind) {
    // Hosts with a colon are IPv6 addresses, which need brackets before the port.
    const std::string address = opt_.host.find(':') != std::string::npos
                                    ? "[" + opt_.host + "]:" + port
                                    : opt_.host + ":" + port;
    boost::system::error_code ec;
    tcp::resolver resolver(*contexts_.front());
    const auto flags = opt_.host.empty() ? tcp::resolver::passive : tcp::resolver::flags();
    const auto found = resolver.resolve(opt_.host, port, flags, ec);
    if (ec || found.empty()) {
      if (!ec) ec = boost::asio::error::host_not_found;
      logging::Printf("Error resolving local address: lookup {}: {}", address, ec.message());
      return std::nullopt;
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor acceptor(*contexts_.front());
    const auto failed = [&](std::string_view step) {
      logging::Printf("Error setting up {}listener: listen tcp {}: {}: {}", kind,
                      EndpointText(endpoint), step, ec.message());
      return std::nullopt;
    };
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return failed("socket");
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (ec) return failed("setsockopt");
    acceptor.bind(endpoint, ec);
    if (ec) return failed("bind");
    acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (ec) return failed("listen");
    const tcp::endpoint bound = acceptor.local_endpoint(ec);
    logging::Printf("Accepting {}connections on: {}", kind, EndpointText(bound));
    return std::optional<tcp::acceptor>(std::move(acceptor));
  }

  // Accepts on `acceptor` (of `port`) until the stop. Every loop runs on strand_, so that one
  // quota counts an address's connections to any port.
  boost::asio::awaitable<void> acceptLoop(tcp::acceptor& acceptor, PortKind port) {
    quota& q = *quota_;
    boost::asio::steady_timer backoff(strand_);
    for (;;) {
      if (acceptPaused_) {
        co_await parkAccepting();
        continue;
      }
      boost::system::error_code ec;
      // A connection lives on one event loop, which one thread runs: its handlers never run at
      // once, so it needs no strand of its own.
      boost::asio::io_context& home = *contexts_[seq_ % contexts_.size()];
      tcp::socket socket = co_await acceptor.async_accept(
          home.get_executor(), boost::asio::redirect_error(boost::asio::use_awaitable, ec));
      if (context_->stopping.load()) break;
      if (ec == boost::asio::error::operation_aborted && acceptPaused_) continue;
      if (ec) {
        logging::Printf("Error accepting connection: {}", ec.message());
        backoff.expires_after(acceptBackoff);
        co_await backoff.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
        continue;
      }
      if (q.Enabled()) {
        const tcp::endpoint remote = socket.remote_endpoint(ec);
        if (!ec && q.Quota(remote.address().to_string())) {
          refuse(socket);
          continue;
        }
      }
      if (port == PortKind::tls) {
        // The handshake runs on the connection's own loop, never on this one.
        boost::asio::co_spawn(home, handshake(std::move(socket), seq_++), boost::asio::detached);
        continue;
      }
      if (port == PortKind::web) {
        boost::asio::co_spawn(home, web(std::move(socket), seq_++), boost::asio::detached);
        continue;
      }
      try {
        serve(std::make_unique<TcpTransport>(std::move(socket), context_->receiveBuffer), seq_++);
      } catch (const std::exception& ex) {
        // Out of memory, most likely: this connection is lost, the listener goes on.
        logging::Printf("Error accepting connection: {}", ex.what());
      }
    }
  }

  // Gives `transport` a client and starts it (carrying on from `resume`, a restart's record,
  // when given); on strand_, so that a stop that has begun sees every client added before it.
  void serve(std::unique_ptr<Transport> transport, std::uint64_t seq,
             std::optional<handover::Connection> resume = std::nullopt) {
    std::shared_ptr<client> c = client::newClient(std::move(transport), seq, context_);
    if (resume.has_value()) c->ResumeFrom(std::move(*resume));
    context_->Add(c);
    boost::asio::co_spawn(c->Executor(), c->process(c), [](const std::exception_ptr& failure) {
      if (failure != nullptr) std::rethrow_exception(failure);
    });
  }

  // An accept loop waits here while a restart hands the listening sockets over.
  boost::asio::awaitable<void> parkAccepting() {
    {
      const threads::MutexLock lock(mu_);
      ++parkedLoops_;
      parkedCv_.notify_all();
    }
    while (acceptPaused_ && !context_->stopping.load()) {
      boost::system::error_code ec;
      resumeAccept_.expires_at(std::chrono::steady_clock::time_point::max());
      co_await resumeAccept_.async_wait(
          boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    }
    const threads::MutexLock lock(mu_);
    --parkedLoops_;
  }

  // A restart's new process: the old process's listening sockets, in place of listening anew.
  bool takeListeners() {
    std::string why;
    SetTlsPort(0);
    std::optional<handover::Message> m = handover::Receive(opt_.handover, handoverLimit, why);
    if (!m.has_value() || m->kind != handover::Kind::listeners || m->fds.empty() ||
        m->fds.size() != m->payload.size() || m->payload.front() != '\0' ||
        m->payload.find_first_not_of(std::string_view("\0\1\2", 3)) != std::string::npos) {
      if (m.has_value() && m->kind == handover::Kind::abandon) {
        logging::Printf("Restart abandoned by the old process");
      } else {
        logging::Printf("Error taking over the listening sockets: {}",
                        m.has_value() ? "not what was expected" : why);
      }
      return false;
    }
    for (std::size_t i = 0; i < m->fds.size(); ++i) {
      std::optional<tcp::acceptor> acceptor = adoptAcceptor(std::move(m->fds[i]));
      if (!acceptor) return false;
      const auto kind = static_cast<ListeningSocket::Kind>(m->payload[i]);
      const std::string_view name = kind == ListeningSocket::Kind::plain ? ""
                                    : kind == ListeningSocket::Kind::tls ? "TLS "
                                                                         : "web ";
      logging::Printf("Accepting {}connections on: {} (taken over)", name,
                      EndpointText(acceptor->local_endpoint()));
      if (kind == ListeningSocket::Kind::plain) {
        port_ = acceptor->local_endpoint().port();
        acceptor_.emplace(std::move(*acceptor));
        continue;
      }
      if (kind == ListeningSocket::Kind::web) {
        // The page is read again, as the rest of the data directory is.
        makeSite();
        webPort_ = acceptor->local_endpoint().port();
        webAcceptor_.emplace(std::move(*acceptor));
        continue;
      }
      if (!config::Server.TLSPort.empty()) {
        tls_ = MakeTlsContext(dataFile(config::Server.TLSCertificate),
                              dataFile(config::Server.TLSKey));
      }
      // Without a usable certificate now, the TLS port is let go.
      if (tls_ != nullptr) {
        tlsPort_ = acceptor->local_endpoint().port();
        tlsAcceptor_.emplace(std::move(*acceptor));
        SetTlsPort(tlsPort_);
      }
    }
    return acceptor_.has_value();
  }

  std::optional<tcp::acceptor> adoptAcceptor(handover::Fd fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    boost::system::error_code ec;
    if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6)) {
      logging::Printf("Error taking over a listening socket: not a TCP socket");
      return std::nullopt;
    }
    tcp::acceptor acceptor(*contexts_.front());
    acceptor.assign(address.ss_family == AF_INET ? tcp::v4() : tcp::v6(), fd.Get(), ec);
    if (ec) {
      logging::Printf("Error taking over a listening socket: {}", ec.message());
      return std::nullopt;
    }
    fd.Release();
    return std::optional<tcp::acceptor>(std::move(acceptor));
  }

  // A restart's new process: every connection of the old one, each carried on where it stood;
  // then the old process learns that it may go.
  void takeConnections() {
    std::size_t taken = 0, refused = 0;
    for (;;) {
      std::string why;
      std::optional<handover::Message> m = handover::Receive(opt_.handover, handoverLimit, why);
      if (!m.has_value()) {
        logging::Printf("Error taking over connections: {}", why);
        return;
      }
      if (m->kind == handover::Kind::done) break;
      if (m->kind != handover::Kind::connection || m->fds.size() != 1) {
        ++refused;
        continue;
      }
      std::optional<handover::Connection> record = handover::Decode(m->payload);
      // A connection whose record is not valid still has its socket: it starts again.
      if (!record.has_value()) ++refused;
      if (adopt(record.value_or(handover::Connection{}), !record.has_value(),
                std::move(m->fds.front()))) {
        ++taken;
      }
    }
    if (refused > 0) logging::Printf("Connection records refused: {}", refused);
    logging::Printf("Took over {} connections", taken);
    handover::Send(opt_.handover, handover::Kind::taken);
  }

  bool adopt(handover::Connection record, bool renumber, handover::Fd fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6)) {
      return false;
    }
    boost::asio::io_context& home = *contexts_[record.seq % contexts_.size()];
    tcp::socket socket(home);
    boost::system::error_code ec;
    socket.assign(address.ss_family == AF_INET ? tcp::v4() : tcp::v6(), fd.Get(), ec);
    if (ec) return false;
    fd.Release();
    boost::asio::post(strand_, [this, socket = std::move(socket), record = std::move(record),
                                renumber]() mutable {
      if (renumber) record.seq = seq_;
      seq_ = std::max(seq_, record.seq + 1);
      try {
        const std::uint64_t seq = record.seq;
        serve(std::make_unique<TcpTransport>(std::move(socket), context_->receiveBuffer), seq,
              std::move(record));
      } catch (const std::exception& ex) {
        logging::Printf("Error taking over a connection: {}", ex.what());
      }
    });
    return true;
  }

  // Shakes hands with a TLS connection on its own loop, then serves it as any other. A
  // handshake that fails or never finishes within Server.IdleTimeout costs one log line.
  boost::asio::awaitable<void> handshake(tcp::socket socket, std::uint64_t seq) {
    try {
      std::string remote;
      {
        boost::system::error_code ignored;
        remote = EndpointText(socket.remote_endpoint(ignored));
      }
      boost::system::error_code ec;
      auto shake =
          std::make_shared<TlsHandshake>(std::move(socket), *tls_, context_->receiveBuffer);
      {
        const threads::MutexLock lock(mu_);
        handshakes_.emplace(seq, shake);
      }
      // A stop that began before this handshake was listed has not cut it.
      if (context_->stopping.load()) shake->Cancel();
      std::unique_ptr<TlsTransport> transport = co_await shake->Run(handshakeLimit(), ec);
      {
        const threads::MutexLock lock(mu_);
        handshakes_.erase(seq);
      }
      if (transport == nullptr) {
        if (!context_->stopping.load()) {
          const std::string who = config::Server.LogClient ? remote : "client";
          logging::Printf("TLS handshake with {} failed: {}", who,
                          ec == boost::asio::error::timed_out ? "timed out" : ec.message());
        }
        co_return;
      }
      co_await serveOnStrand(std::move(transport), seq);
    } catch (const std::exception& ex) {
      logging::Printf("Error accepting connection: {}", ex.what());
    }
  }

  // Serves a connection that became one on its own loop (a TLS handshake, a WebSocket
  // upgrade) on strand_.
  boost::asio::awaitable<void> serveOnStrand(std::unique_ptr<Transport> transport,
                                             std::uint64_t seq) {
    co_await boost::asio::post(boost::asio::bind_executor(strand_, boost::asio::use_awaitable));
    // Begun after the stop had closed every client, or while a restart hands them over, it
    // closes at once, on its own loop: its handlers (a WebSocket's reader) may be running there.
    if (context_->stopping.load() || acceptPaused_) {
      const boost::asio::any_io_executor home = transport->Executor();
      boost::asio::post(home,
                        [t = std::shared_ptr<Transport>(std::move(transport))] { t->Close(true); });
      co_return;
    }
    serve(std::move(transport), seq);
  }

  // Answers HTTP on the connection's own loop until it ends or upgrades to a WebSocket, which
  // is then served as any other connection. Only a WebSocket holds a lease.
  boost::asio::awaitable<void> web(tcp::socket socket, std::uint64_t seq) {
    try {
      auto session =
          std::make_shared<HttpSession>(std::move(socket), *site_, context_->receiveBuffer);
      {
        const threads::MutexLock lock(mu_);
        httpSessions_.emplace(seq, session);
      }
      if (context_->stopping.load()) session->Cancel();
      std::unique_ptr<WebTransport> transport = co_await session->Run();
      {
        const threads::MutexLock lock(mu_);
        httpSessions_.erase(seq);
      }
      if (transport == nullptr) co_return;
      co_await serveOnStrand(std::move(transport), seq);
    } catch (const std::exception& ex) {
      logging::Printf("Error accepting connection: {}", ex.what());
    }
  }

  std::size_t handshakesUnderWay() const EXCLUDES(mu_) {
    const threads::MutexLock lock(mu_);
    return handshakes_.size() + httpSessions_.size();
  }

  boost::asio::awaitable<void> shutdown() {
    context_->stopping.store(true);
    resumeAccept_.cancel();
    boost::system::error_code ec;
    acceptor_->close(ec);
    if (tlsAcceptor_) tlsAcceptor_->close(ec);
    if (webAcceptor_) webAcceptor_->close(ec);
    const auto clients = context_->All();
    logging::Printf("Server stopping: closing {} connections", clients.size());
    for (const auto& c : clients) c->Stop();
    // Handshakes under way end at once; none becomes a client now that the stop has begun.
    {
      const threads::MutexLock lock(mu_);
      for (const auto& entry : handshakes_) {
        boost::asio::post(entry.second->Executor(), [shake = entry.second] { shake->Cancel(); });
      }
      for (const auto& entry : httpSessions_) {
        boost::asio::post(entry.second->Executor(), [http = entry.second] { http->Cancel(); });
      }
    }
    boost::asio::steady_timer timer(strand_);
    const auto cut = std::chrono::steady_clock::now() + tuning_.stopGrace;
    while ((context_->Count() > 0 || handshakesUnderWay() > 0) &&
           std::chrono::steady_clock::now() < cut) {
      timer.expires_after(stopPoll);
      co_await timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    }
    // Farewells that have not drained by now are not waited for.
    for (const auto& c : context_->All()) c->Abort();
    while (context_->Count() > 0) {
      timer.expires_after(stopPoll);
      co_await timer.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    }
    signals_.reset();
    const threads::MutexLock lock(mu_);
    stopped_ = true;
    stoppedCv_.notify_all();
  }

  // Constant after construction.
  ServerOptions opt_;
  ServerTuning tuning_;
  std::uint16_t port_ = 0;
  std::uint16_t tlsPort_ = 0;                       // 0: no TLS listener
  std::uint16_t webPort_ = 0;                       // 0: no web listener
  std::unique_ptr<WebSite> site_;                   // made at start-up, read-only afterwards
  std::shared_ptr<boost::asio::ssl::context> tls_;  // made at start-up, read-only afterwards
  const std::shared_ptr<Context> context_;
  std::vector<std::thread> threads_;  // touched only by the owner's thread

  // One event loop a thread; the first also runs the accept loop and the stop, on strand_.
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  // Touched only on strand_ once the threads run.
  std::optional<tcp::acceptor> acceptor_, tlsAcceptor_, webAcceptor_;
  std::optional<quota> quota_;                      // one for both ports
  std::uint64_t seq_ = 0;                           // the next connection's sequence number
  std::optional<boost::asio::signal_set> signals_;  // made by StopOnSignals before any stop
  bool acceptPaused_ = false;                       // a restart is handing the listeners over
  boost::asio::steady_timer resumeAccept_;          // wakes the paused accept loops

  mutable threads::Mutex mu_;
  // The TLS handshakes under way, by sequence number, for a stop to cut.
  std::unordered_map<std::uint64_t, std::shared_ptr<TlsHandshake>> handshakes_ GUARDED_BY(mu_);
  // The HTTP connections that are not WebSockets yet, likewise.
  std::unordered_map<std::uint64_t, std::shared_ptr<HttpSession>> httpSessions_ GUARDED_BY(mu_);
  std::condition_variable stoppedCv_;
  // The accept loops paused for a restart, for HandOver to wait on.
  std::size_t parkedLoops_ GUARDED_BY(mu_) = 0;
  std::condition_variable parkedCv_;
  bool stopRequested_ GUARDED_BY(mu_) = false;
  bool stopped_ GUARDED_BY(mu_) = false;
};

Server::Server(ServerOptions options) : Server(std::move(options), ServerTuning{}) {}

Server::Server(ServerOptions options, const ServerTuning& tuning)
    : impl_(std::make_unique<impl>(std::move(options), tuning)) {}

Server::~Server() = default;

bool Server::Listening() const {
  return impl_->Listening();
}

std::uint16_t Server::Port() const {
  return impl_->Port();
}

std::uint16_t Server::TlsPort() const {
  return impl_->TlsPort();
}

std::uint16_t Server::WebPort() const {
  return impl_->WebPort();
}

void Server::StopOnSignals() {
  impl_->StopOnSignals();
}

void Server::Stop() {
  impl_->Stop();
}

StopReport Server::Wait() {
  return impl_->Wait();
}

std::string Server::HandOver(int socket) {
  return impl_->HandOver(socket);
}

std::optional<StopReport> Listen(const std::string& host, const std::string& port) {
  ServerOptions options;
  options.host = host;
  options.port = port;
  Server server(std::move(options));
  if (!server.Listening()) return std::nullopt;
  server.StopOnSignals();
  return server.Wait();
}

void RaiseFileLimit(std::int64_t maxPlayers) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur == RLIM_INFINITY) return;
  const std::int64_t needed = std::max<std::int64_t>(maxPlayers, 0) + spareFiles;
  const auto have = static_cast<std::int64_t>(limit.rlim_cur);
  if (have >= needed) return;
  logging::Printf("Open file limit {} is too low for Server.MaxPlayers {}: it needs {}", have,
                  maxPlayers, needed);
}

}  // namespace comms
