#pragma once
// Per-connection logging: every line a connection logs carries its "[seq] " prefix.
// A Conn is a small value, cheap to copy and safe to call from any thread.

#include <cstdint>
#include <string>

#include "log/log.h"

namespace logging {

class Conn {
 public:
  explicit Conn(std::uint64_t seq) : prefix_(fmt::format("[{}] ", seq)) {}

  // Logs one line with the prefix; the long format shows the caller's file and line.
  template <typename... Args>
  void operator()(Located<std::type_identity_t<Args>...> format, Args&&... args) const {
    std::string line = prefix_;
    fmt::format_to(std::back_inserter(line), format.format, std::forward<Args>(args)...);
    Write(line, format.location);
  }

  const std::string& Prefix() const { return prefix_; }

 private:
  // Constant after construction.
  std::string prefix_;
};

inline Conn NewConn(std::uint64_t seq) {
  return Conn(seq);
}

}  // namespace logging
