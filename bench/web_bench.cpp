// The web listener against the real server, in this process.
//
// BM_IdlePlayerMemory/<web>: the growth of the resident set per connection left idle at the
// login prompt, telnet (0) or WebSocket (1). The client end keeps only its socket (its
// WebSocket state is freed once the greeting has come), so the growth is the server's. Memory
// freed by one run is reused by the next, so run each alone
// (--benchmark_filter=IdlePlayerMemory/1) for its figure.
//
// BM_Metrics/<players>: one GET /metrics over a fresh connection, with that many telnet
// players idle at the login prompt (9,000: client and server ends share this process's
// 20,000 descriptors).
//
// BM_PageBytes: the bytes a browser loads for the page (every file of the client).

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "bench_server.h"
#include "comms/listener.h"
#include "config/config.h"
#include "loopback.h"

namespace {

namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;

// The server, made once for every run, serving the shipped page.
bench::ScratchServer& theServer() {
  static bench::ScratchServer s("web-bench", [](const std::filesystem::path& dir) {
    std::filesystem::copy(std::filesystem::path(BRENMOR_SHIPPED_DATA) / "web", dir / "web");
    config::Server.Telnet = true;
    config::Server.WebPort = "0";
    return true;
  });
  return s;
}

// A telnet connection at the login prompt, holding its socket alone; -1 on failure.
int idleTelnet(std::uint16_t port) {
  const int fd = bench::ConnectLoopback(port);
  char byte = 0;
  if (fd >= 0 && ::recv(fd, &byte, 1, 0) == 1) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// A WebSocket at the login prompt (its first frame read), holding its socket alone.
int idleWeb(boost::asio::io_context& io, std::uint16_t port) {
  websocket::stream<tcp::socket> ws(io);
  boost::system::error_code ec;
  ws.next_layer().connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port), ec);
  if (!ec) ws.handshake("127.0.0.1", "/ws", ec);
  boost::beast::flat_buffer frame;
  if (!ec) ws.read(frame, ec);
  if (ec) return -1;
  return ws.next_layer().release(ec);
}

void BM_IdlePlayerMemory(benchmark::State& state) {
  bench::ScratchServer& s = theServer();
  if (s.server->WebPort() == 0) {
    state.SkipWithError("no web listener");
    return;
  }
  const bool web = state.range(0) != 0;
  constexpr int players = 5000;
  comms::RaiseFileLimit(2 * players);
  boost::asio::io_context io;
  for (auto _ : state) {
    std::vector<int> fds;
    bench::CountIdlePlayers(
        state, players,
        [&] { return web ? idleWeb(io, s.server->WebPort()) : idleTelnet(s.server->Port()); }, fds);
    bench::CloseAbortively(fds);
  }
}
BENCHMARK(BM_IdlePlayerMemory)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();

void BM_Metrics(benchmark::State& state) {
  bench::ScratchServer& s = theServer();
  const auto players = static_cast<int>(state.range(0));
  comms::RaiseFileLimit(2 * players + 64);
  std::vector<int> fds;
  for (int i = 0; i < players; ++i) {
    const int fd = idleTelnet(s.server->Port());
    if (fd < 0) break;
    fds.push_back(fd);
  }
  constexpr std::string_view request =
      "GET /metrics HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const int fd = bench::ConnectLoopback(s.server->WebPort());
    if (fd < 0) break;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[16384];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) bytes += static_cast<std::size_t>(n);
    ::close(fd);
  }
  state.counters["players"] = static_cast<double>(fds.size());
  state.counters["answer_bytes"] =
      static_cast<double>(bytes) /
      static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  bench::CloseAbortively(fds);
}
BENCHMARK(BM_Metrics)->Arg(0)->Arg(9000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PageBytes(benchmark::State& state) {
  std::size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const auto& f :
         std::filesystem::directory_iterator(std::filesystem::path(BRENMOR_SHIPPED_DATA) / "web")) {
      total += f.file_size();
    }
  }
  state.counters["bytes"] = static_cast<double>(total);
}
BENCHMARK(BM_PageBytes)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
