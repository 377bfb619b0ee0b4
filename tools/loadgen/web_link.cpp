// Every co_await stands alone in a statement, its result in a named local (see client.cpp).

#include "web_link.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <nlohmann/json.hpp>

namespace loadgen {
namespace {

using boost::asio::awaitable;
using boost::asio::redirect_error;
using boost::asio::use_awaitable;
using nlohmann::json;

constexpr std::string_view ga = "\xff\xf9";
constexpr std::string_view willEcho = "\xff\xfb\x01";
constexpr std::string_view wontEcho = "\xff\xfc\x01";

}  // namespace

// Text is appended before echo and prompt, so in a frame that has them all the GA comes last and
// ends the text it belongs to. Fields of another type are passed over.
bool TelnetBytes(std::string_view frame, std::string& bytes) {
  // With exceptions off, malformed input yields a discarded value, which is no object and is
  // refused below.
  const json message = json::parse(frame, nullptr, false);
  if (!message.is_object()) return false;
  if (const auto text = message.find("text"); text != message.end() && text->is_string()) {
    bytes += text->get_ref<const std::string&>();
  }
  if (const auto echo = message.find("echo"); echo != message.end() && echo->is_boolean()) {
    // Echo off on the page is the server's WILL ECHO.
    bytes += echo->get<bool>() ? wontEcho : willEcho;
  }
  if (const auto prompt = message.find("prompt"); prompt != message.end() && *prompt == true) {
    bytes += ga;
  }
  return true;
}

std::vector<std::string> LineFrames(std::string_view lines) {
  std::vector<std::string> frames;
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    // Without a line break `end` is npos, and substr takes all that is left.
    const json line = {{"line", lines.substr(0, end)}};
    // Invalid UTF-8 is replaced, as dump would otherwise throw on it.
    frames.push_back(line.dump(-1, ' ', false, json::error_handler_t::replace));
    if (end == std::string_view::npos) break;
    lines.remove_prefix(end + 2);
  }
  return frames;
}

// The host is taken by value so that it outlives the suspended handshake.
awaitable<boost::system::error_code> WebLink::Open(std::string host) {
  boost::system::error_code ec;
  co_await ws_.async_handshake(host, "/ws", redirect_error(use_awaitable, ec));
  co_return ec;
}

awaitable<boost::system::error_code> WebLink::Read(std::string& bytes) {
  bytes.clear();
  // async_read appends to the buffer, so the message before must go first.
  in_.clear();
  boost::system::error_code ec;
  co_await ws_.async_read(in_, redirect_error(use_awaitable, ec));
  if (ec) co_return ec;
  if (!TelnetBytes(boost::beast::buffers_to_string(in_.data()), bytes)) {
    ec = boost::system::errc::make_error_code(boost::system::errc::bad_message);
  }
  co_return ec;
}

awaitable<boost::system::error_code> WebLink::Send(std::string_view lines) {
  // These strings live in the coroutine until it ends, which each write needs, as the buffer only
  // points at them.
  const std::vector<std::string> frames = LineFrames(lines);
  boost::system::error_code ec;
  for (const std::string& frame : frames) {
    co_await ws_.async_write(boost::asio::buffer(frame), redirect_error(use_awaitable, ec));
    if (ec) break;
  }
  co_return ec;
}

}  // namespace loadgen
