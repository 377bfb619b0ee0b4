#include "comms/web_wire.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace comms::web {
namespace {

using nlohmann::json;

// Without indentation nlohmann writes no line feed of its own, and escapes those in strings.
std::string line(const json& value) {
  std::string out = value.dump(-1, ' ', false, json::error_handler_t::replace);
  out.push_back('\n');
  return out;
}

}  // namespace

std::string TextFrames(std::string_view text, bool prompt) {
  std::string out = line(json{{"text", text}});
  if (prompt) out += line(json{{"prompt", true}});
  return out;
}

std::string EchoFrame(bool echo) {
  return line(json{{"echo", echo}});
}

std::string DataFrame(std::string_view package, std::string_view data) {
  json value = json::parse(data, nullptr, false);
  if (value.is_discarded()) return {};
  return line(json{{"gmcp", package}, {"data", std::move(value)}});
}

Message Read(std::string_view payload) {
  Message m;
  // The payload is at most 4 KiB (the transport's limit), so no nesting within it costs much.
  const json value = json::parse(payload, nullptr, false);
  if (value.is_discarded()) {
    m.error = "not JSON";
    return m;
  }
  if (!value.is_object() || value.size() != 1) {
    m.error = "expected one of {\"line\": text} or {\"columns\": number}";
    return m;
  }
  if (const auto it = value.find("line"); it != value.end() && it->is_string()) {
    m.kind = Message::Kind::line;
    m.line = it->get<std::string>();
    return m;
  }
  if (const auto it = value.find("columns"); it != value.end() && it->is_number_integer()) {
    const auto n = it->get<std::int64_t>();
    m.kind = Message::Kind::columns;
    m.columns = static_cast<int>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<int>::max()));
    return m;
  }
  m.error = "expected one of {\"line\": text} or {\"columns\": number}";
  return m;
}

}  // namespace comms::web
