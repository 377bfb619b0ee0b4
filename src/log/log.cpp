/*
 * Builds log lines and delivers them either to one process-wide sink or to a per-thread capture.
 * Write puts a UTC time prefix on the message, then hands the line to the calling thread's
 * innermost live Deferred, or, with none, to the sink under its mutex. A Deferred that ends passes
 * its remaining lines outward, so nested ones empty into each other until the outermost writes
 * them out.
 */
#include "log/log.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include "threads/mutex.h"

namespace logging {
namespace {

std::atomic<Format> currentFormat{Format::Long};

// Where lines go: an empty sink means standard error.
struct sinkState {
  threads::Mutex mu;
  Sink sink GUARDED_BY(mu);
};

sinkState& sinkHere() {
  // Never destroyed: threads may still log while static destructors run.
  static sinkState* const state = new sinkState;
  return *state;
}

// Loops because write may accept only part of the line; the accepted bytes are dropped and the
// rest is tried again.
void writeStderr(std::string_view line) {
  while (!line.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    line.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string_view baseName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void SetFormat(Format format) {
  currentFormat.store(format, std::memory_order_relaxed);
}
Format CurrentFormat() {
  return currentFormat.load(std::memory_order_relaxed);
}

Sink SetSink(Sink s) {
  sinkState& here = sinkHere();
  const threads::MutexLock lock(here.mu);
  Sink previous = std::move(here.sink);
  here.sink = std::move(s);
  return previous;
}

std::string Prefix(Format format, std::int64_t unixMicros, const Where& where) {
  std::int64_t seconds = unixMicros / 1'000'000;
  std::int64_t micros = unixMicros % 1'000'000;
  // Division truncates toward zero, so a time before 1970 needs a borrow: -1 gives 0 s and -1 µs,
  // which becomes -1 s and 999999 µs, shown as 23:59:59.999999.
  if (micros < 0) {
    micros += 1'000'000;
    --seconds;
  }
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  switch (format) {
    case Format::Long:
      return fmt::format("{:04d}/{:02d}/{:02d} {:02d}:{:02d}:{:02d}.{:06d} {}:{}: ",
                         tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec, micros, baseName(where.file), where.line);
    case Format::Short:
      return fmt::format("{:04d}/{:02d}/{:02d} {:02d}:{:02d}:{:02d} ", tm.tm_year + 1900,
                         tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
  return {};
}

namespace {

// The capture of the calling thread, or null when its lines go straight out.
std::vector<Line>*& threadCapture() {
  thread_local std::vector<Line>* capture = nullptr;
  return capture;
}

void writeLine(std::string_view line, std::size_t prefixLength) {
  sinkState& here = sinkHere();
  // Held through the sink call too, so lines from different threads reach the output one at a
  // time.
  const threads::MutexLock lock(here.mu);
  if (here.sink) {
    here.sink(line, prefixLength);
    return;
  }
  writeStderr(line);
}

}  // namespace

void Write(std::string_view message, const Where& where) {
  std::string line = Prefix(CurrentFormat(), nowMicros(), where);
  const std::size_t prefixLength = line.size();
  line.append(message);
  if (line.back() != '\n') line.push_back('\n');
  if (std::vector<Line>* capture = threadCapture()) {
    capture->push_back({std::move(line), prefixLength});
    return;
  }
  writeLine(line, prefixLength);
}

Deferred::Deferred() : outer_(threadCapture()) {
  threadCapture() = &lines_;
}

Deferred::~Deferred() {
  // Must come before the loop: otherwise Write would append to lines_ while it is being iterated.
  threadCapture() = outer_;
  for (const Line& l : lines_) Write(l);
}

// Leaves lines_ empty but still capturing, so the destructor writes only what is logged
// afterwards.
std::vector<Line> Deferred::Take() {
  return std::exchange(lines_, {});
}

// The text already has its prefix, so a deferred line keeps the time and format of when it was
// logged.
void Write(const Line& line) {
  if (std::vector<Line>* capture = threadCapture()) {
    capture->push_back(line);
    return;
  }
  writeLine(line.text, line.prefixLength);
}

}  // namespace logging
