// The echo server answers every line at once with the line itself and a prompt, and nothing
// else: no login, no game. Repeating the line repeats its token, so the client matches the
// answers as it does the game's. Like the client, each thread runs its own event loop and
// reads into a buffer of its own once a socket is readable; one acceptor hands the
// connections out to the threads in turn.

#include "echo.h"

#include <algorithm>
#include <boost/asio.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loadgen {
namespace {

using boost::asio::awaitable;
using boost::asio::use_awaitable;
using tcp = boost::asio::ip::tcp;

constexpr std::string_view prompt = "\r\n\033[35m>";
constexpr std::size_t readRoom = 64 * 1024;
// A longer line is cut here: its first part is answered as a line of its own.
constexpr std::size_t longestLine = 4096;

struct EchoWorker {
  boost::asio::io_context ctx{1};
  std::unique_ptr<char[]> in{new char[readRoom]};
  std::string out;
};

// Appends the answer of every line that ends in `data` to `out`; the start of a line that does
// not end there waits in `partial`.
void answer(std::string_view data, std::string& partial, std::string& out) {
  for (;;) {
    const std::size_t end = data.find('\n');
    if (end == std::string_view::npos) break;
    std::string_view line = data.substr(0, end);
    data.remove_prefix(end + 1);
    if (!partial.empty()) {
      partial.append(line);
      line = partial;
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.append(line).append(prompt);
    partial.clear();
  }
  partial.append(data);
  if (partial.size() < longestLine) return;
  out.append(partial).append(prompt);
  partial.clear();
}

awaitable<void> echo(EchoWorker& w, tcp::socket sock) {
  boost::system::error_code ec;
  sock.set_option(tcp::no_delay(true), ec);
  sock.non_blocking(true, ec);
  std::string partial;
  bool readable = true;
  while (!ec) {
    if (!readable) {
      co_await sock.async_wait(tcp::socket::wait_read,
                               boost::asio::redirect_error(use_awaitable, ec));
      if (ec) break;
    }
    const std::size_t got = sock.read_some(boost::asio::buffer(w.in.get(), readRoom), ec);
    if (ec == boost::asio::error::would_block) {
      ec.clear();
      readable = false;
      continue;
    }
    if (ec) break;
    readable = got == readRoom;
    w.out.clear();
    answer({w.in.get(), got}, partial, w.out);
    if (w.out.empty()) continue;
    std::size_t done = 0;
    while (done < w.out.size()) {
      done += sock.send(boost::asio::buffer(w.out.data() + done, w.out.size() - done), 0, ec);
      if (!ec) continue;  // a part went: send the rest
      if (ec != boost::asio::error::would_block) break;
      ec.clear();
      // The thread's buffer is for the next connection: keep the rest here meanwhile.
      std::string rest = w.out.substr(done);
      co_await boost::asio::async_write(sock, boost::asio::buffer(rest),
                                        boost::asio::redirect_error(use_awaitable, ec));
      readable = true;
      break;
    }
  }
}

awaitable<void> accept(tcp::acceptor& acceptor, std::vector<std::unique_ptr<EchoWorker>>& workers) {
  for (std::size_t i = 0;; ++i) {
    EchoWorker& w = *workers[i % workers.size()];
    boost::system::error_code ec;
    tcp::socket sock =
        co_await acceptor.async_accept(w.ctx, boost::asio::redirect_error(use_awaitable, ec));
    if (ec == boost::asio::error::operation_aborted) co_return;
    if (ec) continue;
    boost::asio::co_spawn(w.ctx, echo(w, std::move(sock)), boost::asio::detached);
  }
}

}  // namespace

int RunEcho(const Options& opt) {
  std::vector<std::unique_ptr<EchoWorker>> workers;
  for (int i = 0; i < opt.threads; ++i) workers.push_back(std::make_unique<EchoWorker>());
  boost::asio::io_context& first = workers.front()->ctx;

  boost::system::error_code ec;
  const boost::asio::ip::address address = boost::asio::ip::make_address(opt.host, ec);
  if (ec) {
    std::fprintf(stderr, "loadgen: --host must be an address for --echo-server: %s\n",
                 opt.host.c_str());
    return 2;
  }
  tcp::acceptor acceptor(first);
  const tcp::endpoint endpoint(address, opt.echoPort.value_or(0));
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "loadgen: cannot listen on %s:%u: %s\n", opt.host.c_str(),
                 static_cast<unsigned>(endpoint.port()), ec.message().c_str());
    return 2;
  }
  std::printf("echo_host: %s\necho_port: %u\n", opt.host.c_str(),
              static_cast<unsigned>(acceptor.local_endpoint().port()));
  std::fflush(stdout);

  boost::asio::co_spawn(first, accept(acceptor, workers), boost::asio::detached);
  boost::asio::signal_set stop(first, SIGINT, SIGTERM);
  stop.async_wait([&](const boost::system::error_code&, int) {
    acceptor.close();
    for (const std::unique_ptr<EchoWorker>& w : workers) w->ctx.stop();
  });

  // The other loops have nothing to do until a connection comes.
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> busy;
  for (const std::unique_ptr<EchoWorker>& w : workers)
    busy.push_back(boost::asio::make_work_guard(w->ctx));
  std::vector<std::thread> running;
  for (const std::unique_ptr<EchoWorker>& w : workers) {
    running.emplace_back([&ctx = w->ctx] { ctx.run(); });
  }
  for (std::thread& t : running) t.join();
  return 0;
}

}  // namespace loadgen
