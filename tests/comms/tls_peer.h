#pragma once
// For the tests of the TLS listener: a self-signed certificate and key made in-process, and a
// TLS client over a fixture::Peer's socket, driven with OpenSSL's blocking calls.
//
// Waiting is bounded by the hang guard only: the socket wakes every 100 ms to look at it.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "comms/fixture.h"

namespace comms::tls_peer {

// Writes a self-signed certificate for "localhost" and its key (P-256) as PEM files.
inline bool MakePair(const std::filesystem::path& certificate, const std::filesystem::path& key) {
  std::filesystem::create_directories(certificate.parent_path());
  std::filesystem::create_directories(key.parent_path());
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
  if (!pkey || !x509) return false;
  X509_set_version(x509.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600L * 24 * 365);
  X509_set_pubkey(x509.get(), pkey.get());
  X509_NAME* name = X509_get_subject_name(x509.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(x509.get(), name);
  if (X509_sign(x509.get(), pkey.get(), EVP_sha256()) == 0) return false;
  FILE* c = std::fopen(certificate.c_str(), "w");
  if (c == nullptr) return false;
  const bool certOk = PEM_write_X509(c, x509.get()) == 1;
  std::fclose(c);
  FILE* k = std::fopen(key.c_str(), "w");
  if (k == nullptr) return false;
  const bool keyOk =
      PEM_write_PrivateKey(k, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(k);
  return certOk && keyOk;
}

// A TLS client of the server, between `minVersion` and `maxVersion`.
class TlsPeer {
 public:
  explicit TlsPeer(std::uint16_t port, int minVersion = TLS1_2_VERSION,
                   int maxVersion = TLS1_3_VERSION)
      : tcp_(port), ctx_(SSL_CTX_new(TLS_client_method())) {
    // Old protocols need the lowest security level even to be offered.
    if (minVersion < TLS1_2_VERSION) {
      SSL_CTX_set_security_level(ctx_, 0);
      SSL_CTX_set_cipher_list(ctx_, "DEFAULT@SECLEVEL=0");
    }
    SSL_CTX_set_min_proto_version(ctx_, minVersion);
    SSL_CTX_set_max_proto_version(ctx_, maxVersion);
    ssl_ = SSL_new(ctx_);
    const timeval wake{0, 100'000};
    ::setsockopt(tcp_.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    ::setsockopt(tcp_.Fd(), SOL_SOCKET, SO_SNDTIMEO, &wake, sizeof wake);
    SSL_set_fd(ssl_, tcp_.Fd());
    const auto deadline = std::chrono::steady_clock::now() + fixture::hangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
      const int r = SSL_connect(ssl_);
      if (r == 1) {
        connected_ = true;
        break;
      }
      const int e = SSL_get_error(ssl_, r);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
    }
    ERR_clear_error();
  }
  ~TlsPeer() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
  }
  TlsPeer(const TlsPeer&) = delete;
  TlsPeer& operator=(const TlsPeer&) = delete;

  // Whether the handshake succeeded.
  bool Connected() const { return connected_; }
  int Version() const { return SSL_version(ssl_); }
  fixture::Peer& Tcp() { return tcp_; }

  bool Send(std::string_view bytes) {
    const auto deadline = std::chrono::steady_clock::now() + fixture::hangGuard;
    while (!bytes.empty() && std::chrono::steady_clock::now() < deadline) {
      const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      const int e = SSL_get_error(ssl_, n);
      if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return false;
    }
    return bytes.empty();
  }
  bool ReadUntil(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + fixture::hangGuard;
    while (received_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !pump()) {
        return received_.find(text) != std::string::npos;
      }
    }
    return true;
  }
  // Reads until the server ends the connection; true if it did within the hang guard.
  bool ReadToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + fixture::hangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!pump()) return true;
    }
    return false;
  }
  std::string Take() { return std::exchange(received_, {}); }
  const std::string& Received() const { return received_; }
  std::string Say(std::string_view line, std::string_view until = fixture::prompt) {
    Take();
    Send(std::string(line) + "\n");
    ReadUntil(until);
    return Take();
  }
  // Answers the server's closing alert with ours.
  void Shutdown() { SSL_shutdown(ssl_); }

 private:
  // Reads what has come; false at the end of the connection.
  bool pump() {
    char buf[16384];
    const int n = SSL_read(ssl_, buf, sizeof buf);
    if (n > 0) {
      received_.append(buf, static_cast<std::size_t>(n));
      return true;
    }
    const int e = SSL_get_error(ssl_, n);
    ERR_clear_error();
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }

  fixture::Peer tcp_;
  SSL_CTX* ctx_;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
  std::string received_;
};

}  // namespace comms::tls_peer
