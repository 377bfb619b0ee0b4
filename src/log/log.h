#pragma once
// The process log: whole lines on standard error, times in UTC, in the long format
// (date, time with microseconds, caller's file:line) or the short one (date and time).
// Thread-safe: every line is formatted first and written by one call under one mutex, so
// lines from different threads never interleave.
//
// The namespace is `logging` rather than `log`: a namespace `log` would clash with the C
// library's log() in the global namespace.

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace logging {

enum class Format { Long, Short };

// Switches the format of all following lines. Start-up only: not meant to race with Printf.
void SetFormat(Format format);
Format CurrentFormat();

// Where finished lines go; the default writes them to standard error. Tests capture lines
// with this. A sink is called under the logger's mutex with the whole line (ending in a line
// feed) and the length of its prefix. Returns the sink that was installed before.
using Sink = std::function<void(std::string_view line, std::size_t prefixLength)>;
Sink SetSink(Sink sink);

// Where a line was logged. The compiler builtins stand in for std::source_location, which
// the clang of the fuzz builds cannot give with this standard library.
struct Where {
  const char* file;
  unsigned line;
};

// A compile-time-checked format string that remembers where it was written, so that the
// long format can show the caller's file and line.
template <typename... Args>
struct Located {
  fmt::format_string<Args...> format;
  Where location;

  template <typename S>
  consteval Located(const S& s,  // NOLINT(google-explicit-constructor): implicit by design
                    const char* file = __builtin_FILE(), unsigned line = __builtin_LINE())
      : format(s), location{file, line} {}
};

// Writes `message` as one log line; a line feed is added unless it ends in one.
void Write(std::string_view message, const Where& where);

template <typename... Args>
void Printf(Located<std::type_identity_t<Args>...> format, Args&&... args) {
  Write(fmt::format(format.format, std::forward<Args>(args)...), format.location);
}

// A finished line, prefix and final line feed included, and the length of its prefix.
struct Line {
  std::string text;
  std::size_t prefixLength = 0;
};

// While a Deferred lives, the lines its thread logs are kept in it instead of going out, so
// that work done on several threads at once can be logged afterwards in a fixed order. Take
// hands the kept lines over; whatever is still kept goes out when the Deferred ends. Nests:
// the inner one ends first. A Deferred belongs to the thread that made it.
class Deferred {
 public:
  Deferred();
  ~Deferred();
  Deferred(const Deferred&) = delete;
  Deferred& operator=(const Deferred&) = delete;
  std::vector<Line> Take();

 private:
  std::vector<Line> lines_;
  std::vector<Line>* outer_;
};

// Writes a finished line as it stands (to the calling thread's Deferred, if any).
void Write(const Line& line);

// The prefix a line gets before its message in the current format, for `at` and `where`.
// Exposed for the tests of the formats.
std::string Prefix(Format format, std::int64_t unixMicros, const Where& where);

}  // namespace logging
