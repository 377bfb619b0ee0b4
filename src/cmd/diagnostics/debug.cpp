/*
 * Carries out #DEBUG: starts, stops or reports on a profile, throws on demand, or writes out the
 * allocator's state. Each profile is a pair of functions in profiles_, and startStopStatus changes
 * its running flag only when the function called answers true. Diagnostic files are created
 * through newFile, which settles their permissions; the CPU profiler then opens its file again by
 * name, while the other reports go through WriteAndClose. Details of a failure go to the log, and
 * the player gets a short message.
 */
#include "cmd/diagnostics/debug.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gperftools/profiler.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cmd/diagnostics/blockprof.h"
#include "cmd/state.h"
#include "config/config.h"
#include "log/log.h"
#include "message/buffer.h"

namespace cmd::diagnostics {

namespace {

// gperftools' heap profiler and tcmalloc's statistics, when tcmalloc is the allocator. They
// are looked up rather than linked: linking tcmalloc would change the allocator of every run
// (and blind the statistics line, which reads glibc's), so it comes only with LD_PRELOAD.
struct tcmalloc {
  void (*heapProfilerStart)(const char* prefix) = nullptr;
  void (*heapProfilerStop)() = nullptr;
  char* (*getHeapProfile)() = nullptr;
  void (*getStats)(char* buffer, int length) = nullptr;
};

template <typename F>
void lookUp(F& f, const char* symbol) {
  // dlsym answers null for a symbol that is not loaded, and that null is how callers learn that
  // tcmalloc is not there. The bytes are copied because C++ does not promise a cast from an object
  // pointer to a function pointer.
  void* found = ::dlsym(RTLD_DEFAULT, symbol);
  static_assert(sizeof(f) == sizeof(found));
  std::memcpy(&f, &found, sizeof f);
}

const tcmalloc& tcmallocHere() {
  // Looked up once, at the first call; later calls reuse the result.
  static const tcmalloc found = [] {
    tcmalloc t;
    lookUp(t.heapProfilerStart, "HeapProfilerStart");
    lookUp(t.heapProfilerStop, "HeapProfilerStop");
    lookUp(t.getHeapProfile, "GetHeapProfile");
    lookUp(t.getStats, "MallocExtension_GetStats");
    return t;
  }();
  return found;
}

bool startCPUProfile() {
  // Created here first, so that it gets the permissions every diagnostic file gets.
  if (!newFile("cpuprof").ok()) return false;
  // The file made above is already closed again, as the temporary ends with its statement.
  // ProfilerStart answers 0 when it fails.
  if (ProfilerStart("cpuprof") == 0) {
    logging::Printf("#DEBUG cannot start the CPU profiler on cpuprof");
    return false;
  }
  return true;
}

bool stopCPUProfile() {
  ProfilerStop();
  return true;
}

bool startMemoryProfile() {
  const tcmalloc& t = tcmallocHere();
  // All three functions are needed before starting, because stopMemoryProfile calls the other two
  // without a check.
  if (t.heapProfilerStart == nullptr || t.heapProfilerStop == nullptr ||
      t.getHeapProfile == nullptr) {
    logging::Printf(
        "#DEBUG cannot start the heap profiler: tcmalloc is not the allocator (start the server "
        "with LD_PRELOAD=libtcmalloc.so.4)");
    return false;
  }
  if (!newFile("memprof").ok()) return false;
  t.heapProfilerStart("memprof");
  return true;
}

bool stopMemoryProfile() {
  const tcmalloc& t = tcmallocHere();
  // Taken while the profiler still runs, since there is no profile to fetch after
  // HeapProfilerStop. The text is allocated with malloc and is the caller's to free.
  const std::unique_ptr<char, decltype(&std::free)> profile(t.getHeapProfile(), &std::free);
  diagnosticFile file = newFile("memprof");
  const bool written =
      file.ok() && file.WriteAndClose("memprof", profile == nullptr ? "" : profile.get());
  // A failed write leaves the profiler running, so the stop can be tried again.
  if (!written) return false;
  t.heapProfilerStop();
  return true;
}

bool startBlockProfile() {
  // The file is made at the start, so that a directory it cannot be written to shows at once.
  if (!newFile("blockprof").ok()) return false;
  StartRecordingWaits();
  return true;
}

// Recording stops only once the report is out: a failed stop leaves the profile running.
bool stopBlockProfile() {
  diagnosticFile file = newFile("blockprof");
  if (!file.ok() || !file.WriteAndClose("blockprof", WaitsReport())) return false;
  StopRecordingWaits();
  return true;
}

// The allocator's state as text: tcmalloc's statistics, or glibc's malloc_info.
std::string allocatorState() {
  if (const tcmalloc& t = tcmallocHere(); t.getStats != nullptr) {
    // Room for 1048576 bytes; the text ends at the first zero byte, and strnlen keeps the search
    // inside the buffer.
    std::vector<char> text(1 << 20);
    t.getStats(text.data(), static_cast<int>(text.size()));
    return std::string(text.data(), strnlen(text.data(), text.size()));
  }
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&bytes, &size);
  if (memory == nullptr) return {};
  ::malloc_info(0, memory);
  // Closing flushes the stream and settles bytes and size, so neither may be read before this. The
  // buffer outlives the stream and must be freed separately.
  std::fclose(memory);
  std::string out(bytes, size);
  std::free(bytes);
  return out;
}

bool isStart(std::string_view action) {
  return action == "ON" || action == "START" || action == "RUN";
}

bool isStop(std::string_view action) {
  return action == "OFF" || action == "STOP" || action == "END";
}

}  // namespace

diagnosticFile::~diagnosticFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor now owned here.
diagnosticFile::diagnosticFile(diagnosticFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

diagnosticFile& diagnosticFile::operator=(diagnosticFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool diagnosticFile::WriteAndClose(std::string_view name, std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than asked: if 4096 of 10000 go out, the loop continues with
    // the remaining 5904. An interrupted call is simply repeated.
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so it is reported as an I/O error. The descriptor stays
      // in fd_ here, and the destructor closes it.
      logging::Printf("#DEBUG cannot write {}: {}", name, std::strerror(n < 0 ? errno : EIO));
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Given up before the close, so that the destructor cannot close the same number again, even
  // when close fails.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    logging::Printf("#DEBUG cannot write {}: {}", name, std::strerror(errno));
    return false;
  }
  return true;
}

diagnosticFile newFile(const std::string& name) {
  diagnosticFile file(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.ok()) {
    logging::Printf("#DEBUG cannot create {}: {}", name, std::strerror(errno));
    return file;
  }
  // The mode passed to open is cut down by the file-creation mask and ignored for a file that
  // already exists, so the exact permissions need this extra call.
  if (config::Server.SetPermissions && ::fchmod(file.fd(), 0660) != 0) {
    logging::Printf("#DEBUG cannot chmod {}: {}", name, std::strerror(errno));
    return {};
  }
  return file;
}

debug::debug() {
  const threads::MutexLock lock(mu_);
  profiles_["MEMPROF"] = {"Memory profile", false, startMemoryProfile, stopMemoryProfile};
  profiles_["CPUPROF"] = {"CPU profile", false, startCPUProfile, stopCPUProfile};
  profiles_["BLOCKPROF"] = {"Block profile", false, startBlockProfile, stopBlockProfile};
}

void debug::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (!config::Debug.AllowDebug) {
    message::SendBad(out,
                     "#DEBUG command is not available. Server not running with configuration "
                     "option Debug.AllowDebug=true");
    return;
  }
  s.ok = true;
  if (s.words.empty()) {
    const threads::MutexLock lock(mu_);
    for (auto& [word, p] : profiles_) startStopStatus(p, s);
    return;
  }
  const std::string& sub = s.words.front();
  {
    // One hold of the lock covers both the test of running and the start or stop. It ends with
    // this block, so the forced failure and the heap dump run without it.
    const threads::MutexLock lock(mu_);
    if (auto it = profiles_.find(sub); it != profiles_.end()) {
      startStopStatus(it->second, s);
      return;
    }
  }
  if (sub == "PANIC") {
    logging::Printf("#DEBUG: panic forced");
    // Caught neither here nor in dispatchHandler, so it reaches the caller of the command.
    throw std::runtime_error("#DEBUG: panic forced");
  }
  if (sub == "HEAPDUMP") {
    heapDump(s);
    return;
  }
  message::SendBad(out, "Unknown debug sub-command: ", sub);
}

// The first word names the profile and the second the action. With fewer than two words it only
// reports, which is also how a bare #DEBUG lists the profiles, in the map's order: BLOCKPROF,
// CPUPROF, MEMPROF.
void debug::startStopStatus(profile& p, state& s) {
  message::Buffer* out = s.msg.Actor.get();
  if (s.words.size() < 2) {
    if (p.running) {
      message::SendGood(out, p.name, " is running.");
    } else {
      message::SendInfo(out, p.name, " is stopped.");
    }
    return;
  }
  const std::string& action = s.words[1];
  if (isStart(action)) {
    if (p.running) {
      message::SendBad(out, p.name, " already running.");
      return;
    }
    if (!p.start()) {
      message::SendInfo(out, p.name, " not started, see log for details.");
      return;
    }
    p.running = true;
    message::SendInfo(out, p.name, " started.");
    logging::Printf("#DEBUG: {} started", p.name);
    return;
  }
  if (isStop(action)) {
    if (!p.running) {
      message::SendBad(out, p.name, " not running.");
      return;
    }
    // On failure running stays true, so another stop is still accepted.
    if (!p.stop()) {
      message::SendInfo(out, "Error stopping ", p.name, ", see log for details.");
      return;
    }
    p.running = false;
    message::SendInfo(out, p.name, " stopped.");
    logging::Printf("#DEBUG: {} stopped", p.name);
    return;
  }
  message::SendBad(out, p.name, ", invalid action: ", action);
}

void debug::heapDump(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  diagnosticFile file = newFile("heapdump");
  // The allocator is asked for its state only once the file could be created.
  if (!file.ok() || !file.WriteAndClose("heapdump", allocatorState())) {
    message::SendBad(out, "Heap dump not written, see log for details.");
    return;
  }
  message::SendInfo(out, "Heap dumped.");
  logging::Printf("#DEBUG: heap dumped");
}

}  // namespace cmd::diagnostics
