#pragma once
// What the web listener serves: the web client's files, read once at start-up from a fixed
// list in the data directory's web/ folder (no path a request names ever reaches the file
// system), who may open the WebSocket from another page, who may read /metrics, and the
// metrics text.
//
// Internal to comms. Thread-safety: made before the listener starts, only read afterwards
// (the metrics function must be callable from any thread).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

namespace comms {

struct WebFile {
  std::string path;         // as a request names it: "/", "/style.css", ...
  std::string contentType;  // with its charset
  std::string body;
};

class WebSite {
 public:
  // Reads the client's files from `dir` (a file missing or unreadable is logged and answers
  // 404), the origins of `origins` and the addresses of `metricsFrom` (comma-separated; an
  // entry that is not an address is logged and ignored).
  WebSite(const std::string& dir, std::string_view origins, std::string_view metricsFrom,
          std::function<std::string()> metrics);

  // The file a request's path (without its query) names, or nullptr.
  const WebFile* File(std::string_view path) const;
  // Whether a page of `origin` (the Origin header, empty when none) may open the WebSocket
  // of a request to `host` (its Host header): no Origin (not a browser), the same host and
  // port, or one of the origins allowed.
  bool OriginAllowed(std::string_view origin, std::string_view host) const;
  // Whether `remote` may read /metrics: loopback, or one of the addresses allowed.
  bool MetricsAllowed(const boost::asio::ip::address& remote) const;
  std::string Metrics() const { return metrics_(); }
  // The bytes a browser loads for the page: every file served.
  std::size_t PageBytes() const;

 private:
  std::vector<WebFile> files_;
  std::vector<std::string> origins_;  // lower case
  std::vector<boost::asio::ip::address> metricsFrom_;
  std::function<std::string()> metrics_;
};

}  // namespace comms
