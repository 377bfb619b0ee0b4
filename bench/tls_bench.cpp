// TLS against the real listener on 127.0.0.1.
//
// BM_TlsHandshake: every client thread connects, shakes hands (a full handshake, TLS 1.3,
// ECDSA P-256 certificate, no resumption), waits for the greeting's first bytes and drops the
// connection. The clients share the machine with the server, so the figure is a floor for the
// server alone. Items per second is handshakes a second.
//
// BM_IdlePlayerMemory/<tls>: the growth of the resident set per connection left idle at the
// login prompt, plain (0) or TLS (1). The client end keeps only its socket (its TLS state is
// freed), so the growth is the server's. Memory freed by one run is reused by the next, so
// run each alone (--benchmark_filter=IdlePlayerMemory/1) for its figure.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_server.h"
#include "comms/listener.h"
#include "config/config.h"
#include "loopback.h"

namespace {

// A self-signed P-256 certificate and key in `dir`.
bool makePair(const std::filesystem::path& dir) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!key || !cert) return false;
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return false;
  FILE* c = std::fopen((dir / "cert.pem").c_str(), "w");
  FILE* k = std::fopen((dir / "key.pem").c_str(), "w");
  const bool ok = c != nullptr && k != nullptr && PEM_write_X509(c, cert.get()) == 1 &&
                  PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (c != nullptr) std::fclose(c);
  if (k != nullptr) std::fclose(k);
  return ok;
}

// The server, made once for every run.
bench::ScratchServer& theServer() {
  static bench::ScratchServer s("tls-bench", [](const std::filesystem::path& dir) {
    if (!makePair(dir)) return false;
    config::Server.TLSPort = "0";
    config::Server.TLSCertificate = "cert.pem";
    config::Server.TLSKey = "key.pem";
    return true;
  });
  return s;
}

// One handshake and the greeting's first bytes; false if either failed.
bool handshake(SSL_CTX* ctx, std::uint16_t port) {
  const int fd = bench::ConnectLoopback(port);
  if (fd < 0) return false;
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  char byte = 0;
  const bool ok = SSL_connect(ssl) == 1 && SSL_read(ssl, &byte, 1) == 1;
  SSL_free(ssl);
  // A reset leaves no TIME_WAIT behind to run out of ports.
  bench::CloseAbortively({fd});
  return ok;
}

void BM_TlsHandshake(benchmark::State& state) {
  bench::ScratchServer& s = theServer();
  if (s.server == nullptr || s.server->TlsPort() == 0) {
    state.SkipWithError("no TLS listener");
    return;
  }
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  std::int64_t failed = 0;
  for (auto _ : state) {
    if (!handshake(ctx, s.server->TlsPort())) ++failed;
  }
  SSL_CTX_free(ctx);
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] = static_cast<double>(failed);
}
// A connection at the login prompt, its client end holding the socket alone; -1 on failure.
int idlePlayer(SSL_CTX* ctx, std::uint16_t port) {
  const int fd = bench::ConnectLoopback(port);
  if (fd < 0) return -1;
  bool ok = true;
  char byte = 0;
  if (ctx != nullptr) {
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    ok = SSL_connect(ssl) == 1 && SSL_read(ssl, &byte, 1) == 1;
    SSL_free(ssl);
  } else {
    ok = ::recv(fd, &byte, 1, 0) == 1;
  }
  if (!ok) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void BM_IdlePlayerMemory(benchmark::State& state) {
  bench::ScratchServer& s = theServer();
  if (s.server == nullptr || s.server->TlsPort() == 0) {
    state.SkipWithError("no TLS listener");
    return;
  }
  const bool tls = state.range(0) != 0;
  // Two descriptors a player in this one process.
  constexpr int players = 5000;
  comms::RaiseFileLimit(2 * players);
  SSL_CTX* ctx = tls ? SSL_CTX_new(TLS_client_method()) : nullptr;
  const std::uint16_t port = tls ? s.server->TlsPort() : s.server->Port();
  for (auto _ : state) {
    std::vector<int> fds;
    bench::CountIdlePlayers(
        state, players, [&] { return idlePlayer(ctx, port); }, fds);
    bench::CloseAbortively(fds);
  }
  if (ctx != nullptr) SSL_CTX_free(ctx);
}
BENCHMARK(BM_IdlePlayerMemory)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();

BENCHMARK(BM_TlsHandshake)->ThreadRange(1, 32)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
