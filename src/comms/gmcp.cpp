/*
 * Keeps a client's GMCP module names and the mask of packages they cover, and builds the frames
 * that go out. Receive checks a whole message before it touches modules_, so a refused shape or
 * name leaves the earlier set standing. Receive and Restore both finish with recompute, which
 * derives wants_ from modules_ and the packages table; a change to modules_ without it would leave
 * the mask stale.
 */
#include "comms/gmcp.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "comms/telnet.h"

namespace comms {
namespace {

struct package {
  std::string_view name;
  std::uint32_t bit;
};
constexpr std::array<package, 4> packages{{
    {"Char.Name", gmcp::charName},
    {"Char.Vitals", gmcp::charVitals},
    {"Room.Info", gmcp::roomInfo},
    {"Comm.Channel.Text", gmcp::commChannelText},
}};

// Whether supporting `module` ("Char", "Comm.Channel") covers `name` ("Char.Vitals").
bool covers(std::string_view module, std::string_view name) {
  // The dot must follow the module directly: "Char" covers "Char.Vitals", whose character 4 is a
  // dot, but "Cha" does not. The size test keeps that index inside the name.
  return name == module ||
         (name.starts_with(module) && name.size() > module.size() && name[module.size()] == '.');
}

// Whether the JSON text nests no deeper than `limit`, read without parsing: the parser's own
// stack grows with the nesting, so depth is bounded before it runs.
bool shallow(std::string_view json, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : json) {
    // Brackets inside a string are text, not nesting, and an escaped quote does not end the
    // string: "[\"" within quotes leaves depth alone.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      // A stray closer may take depth below zero; the parser refuses such text itself.
      --depth;
    }
  }
  return true;
}

// The module name of a Supports entry ("Room 1" -> "Room"), or empty when it is not one.
std::string_view moduleOf(const nlohmann::json& entry) {
  if (!entry.is_string()) return {};
  std::string_view text = entry.get_ref<const std::string&>();
  text = text.substr(0, text.find(' '));
  if (text.size() > GmcpState::maxModuleName) return {};
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, the second.
    if (c <= 0x20 || c >= 0x7F) return {};
  }
  return text;
}

}  // namespace

std::uint32_t gmcp::PackageBit(std::string_view name) {
  for (const package& p : packages) {
    if (p.name == name) return p.bit;
  }
  return 0;
}

bool GmcpState::Receive(std::string_view message) {
  if (message.size() > maxMessage) return false;
  const std::size_t space = message.find(' ');
  const std::string_view name = message.substr(0, space);
  // Without a space the body is empty, which is not JSON, so a bare "Core.Hello" answers false.
  const std::string_view body =
      space == std::string_view::npos ? std::string_view() : message.substr(space + 1);
  const bool supports = name.starts_with("Core.Supports.");
  if (name != "Core.Hello" && !supports) return true;
  if (!shallow(body, maxDepth)) return false;
  // The last argument makes bad input a discarded value instead of an exception.
  const nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) return false;
  if (!supports) return value.is_object();

  const std::string_view verb = name.substr(std::string_view("Core.Supports.").size());
  if (verb != "Set" && verb != "Add" && verb != "Remove") return true;
  if (!value.is_array() || value.size() > maxModules) return false;
  // Names are gathered apart first, so that one bad entry refuses the message with modules_
  // unchanged; duplicates fall together here.
  std::set<std::string, std::less<>> named;
  for (const nlohmann::json& entry : value) {
    const std::string_view module = moduleOf(entry);
    if (module.empty()) return false;
    named.emplace(module);
  }
  bool whole = true;
  if (verb == "Set") modules_.clear();
  if (verb == "Remove") {
    for (const std::string& m : named) modules_.erase(m);
  } else {
    for (const std::string& m : named) {
      // A full set still accepts names it holds. With 63 held, adding two new ones keeps the first
      // in sorted order, drops the second and answers false.
      if (modules_.size() == maxModules && !modules_.contains(m)) {
        whole = false;
        continue;
      }
      modules_.insert(m);
    }
  }
  recompute();
  return whole;
}

void GmcpState::Restore(const std::vector<std::string>& modules) {
  modules_.clear();
  for (const std::string& m : modules) {
    if (modules_.size() == maxModules) break;
    if (!m.empty() && m.size() <= maxModuleName) modules_.insert(m);
  }
  recompute();
}

void GmcpState::recompute() {
  wants_ = 0;
  for (const package& p : packages) {
    for (const std::string& m : modules_) {
      if (covers(m, p.name)) wants_ |= p.bit;
    }
  }
}

std::string GmcpFrame(std::string_view package, std::string_view json) {
  std::string payload;
  payload.reserve(package.size() + 1 + json.size());
  payload.append(package).append(" ").append(json);
  std::string out("\xFF\xFA\xC9");
  // The framing bytes stay outside EscapeIAC, since doubling them would destroy the frame.
  out.append(EscapeIAC(payload));
  out.append("\xFF\xF0");
  return out;
}

}  // namespace comms
