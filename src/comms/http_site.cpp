/*
 * Loads a fixed set of files into memory and decides who may open the WebSocket or read the
 * metrics. The constructor does all the reading and parsing, filling files_, origins_ and
 * metricsFrom_, and logs and skips a file or address it cannot use. The const methods then only
 * look things up in those lists, so a pointer from File stays valid as long as the site does.
 */
#include "comms/http_site.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/log.h"

namespace comms {
namespace {

struct Entry {
  std::string_view path;
  std::string_view file;
  std::string_view type;
};

// The whole of what GET serves besides /ws, /healthz and /metrics.
constexpr std::array<Entry, 5> clientFiles{{
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/style.css", "style.css", "text/css; charset=utf-8"},
    {"/main.js", "main.js", "text/javascript; charset=utf-8"},
    {"/ansi.js", "ansi.js", "text/javascript; charset=utf-8"},
    {"/history.js", "history.js", "text/javascript; charset=utf-8"},
}};
// No client file is anywhere near this; a larger one is refused rather than kept.
constexpr std::uintmax_t largestFile = 256 * 1024;

std::string lower(std::string_view s) {
  std::string out(s);
  // Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return out;
}

// Also drops slashes at the end, so an origin written with a closing slash equals the same one
// without it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '/')) s.remove_suffix(1);
  return s;
}

// The items are views into list, whose text must outlive them. Blank items are dropped: "a, ,b/"
// gives "a" and "b".
std::vector<std::string_view> splitCommas(std::string_view list) {
  std::vector<std::string_view> out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = trim(list.substr(0, comma));
    if (!item.empty()) out.push_back(item);
    // Needed for the last item: npos + 1 wraps to 0, so nothing would be removed and the loop
    // would not end.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

// `authority` without the default port of `scheme`, lower case.
std::string withoutDefaultPort(std::string_view authority, std::string_view scheme) {
  std::string a = lower(authority);
  const std::string_view port = scheme == "https" ? ":443" : ":80";
  // With https, "host:443" becomes "host" while "host:80" stays. A bare ":443" is kept, so the
  // result is not emptied.
  if (a.size() > port.size() && a.ends_with(port)) a.resize(a.size() - port.size());
  return a;
}

}  // namespace

WebSite::WebSite(const std::string& dir, std::string_view origins, std::string_view metricsFrom,
                 std::function<std::string()> metrics)
    : metrics_(std::move(metrics)) {
  namespace fs = std::filesystem;
  for (const Entry& e : clientFiles) {
    const fs::path path = fs::path(dir) / e.file;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in || size > largestFile) {
      logging::Printf("Error reading web client file: {}", path.string());
      continue;
    }
    std::ostringstream read;
    read << in.rdbuf();
    files_.push_back({std::string(e.path), std::string(e.type), read.str()});
  }
  for (const std::string_view o : splitCommas(origins)) origins_.push_back(lower(o));
  for (const std::string_view a : splitCommas(metricsFrom)) {
    boost::system::error_code ec;
    // Single addresses only: one with a prefix length such as /8 does not parse and is skipped.
    const boost::asio::ip::address address = boost::asio::ip::make_address(std::string(a), ec);
    if (ec) {
      logging::Printf("Server.MetricsFrom: not an address: {}", a);
      continue;
    }
    metricsFrom_.push_back(address);
  }
}

const WebFile* WebSite::File(std::string_view path) const {
  for (const WebFile& f : files_) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

bool WebSite::OriginAllowed(std::string_view origin, std::string_view host) const {
  if (origin.empty()) return true;
  const std::string o = lower(trim(origin));
  // Compared as a whole, scheme and port included; a default port is not removed here, so an entry
  // must spell it as browsers send it.
  if (std::find(origins_.begin(), origins_.end(), o) != origins_.end()) return true;
  const std::size_t sep = o.find("://");
  // An Origin without a scheme, such as "null", passes only if it is listed above.
  if (sep == std::string::npos || host.empty()) return false;
  const std::string_view scheme = std::string_view(o).substr(0, sep);
  if (scheme != "http" && scheme != "https") return false;
  // Host carries no scheme, so the origin's scheme picks the port to drop from both. With http,
  // "Play" and "play:80" both become "play" and match; with https, "play:80" keeps its port and
  // they differ.
  return withoutDefaultPort(std::string_view(o).substr(sep + 3), scheme) ==
         withoutDefaultPort(trim(host), scheme);
}

bool WebSite::MetricsAllowed(const boost::asio::ip::address& remote) const {
  boost::asio::ip::address a = remote;
  // A socket that takes both IPv4 and IPv6 reports an IPv4 peer in mapped form, which would equal
  // neither a listed IPv4 address nor the loopback one.
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    a = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  }
  if (a.is_loopback()) return true;
  return std::find(metricsFrom_.begin(), metricsFrom_.end(), a) != metricsFrom_.end();
}

std::size_t WebSite::PageBytes() const {
  std::size_t n = 0;
  for (const WebFile& f : files_) n += f.body.size();
  return n;
}

}  // namespace comms
