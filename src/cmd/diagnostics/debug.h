#pragma once
// #DEBUG: starts and stops the diagnostic profiles, writes a heap dump, or forces a failure;
// refused unless the setting Debug.AllowDebug is on. Each profile and the dump go to a file of
// a fixed name in the working directory, so nothing a player types reaches a path:
//
//   CPUPROF    "cpuprof"    gperftools' CPU profiler, sampling every thread
//   MEMPROF    "memprof"    gperftools' heap profile of what is allocated, written at the stop;
//                           needs tcmalloc as the allocator (the server started with
//                           LD_PRELOAD=libtcmalloc.so.4), else it does not start
//   BLOCKPROF  "blockprof"  where threads waited for the inventory locks, the buffer pool and
//                           the event queue, and for how long (cmd/diagnostics/blockprof.h)
//   HEAPDUMP   "heapdump"   the allocator's state: tcmalloc's statistics, or glibc's
//                           malloc_info
//
// Thread-safety: the profiles are guarded by mu_, held while one starts or stops; so two
// administrators never start the same profile twice. Files are written while the command's
// locks are held: only the administrator's location waits meanwhile.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "cmd/handler.h"
#include "threads/mutex.h"

namespace cmd::diagnostics {

class debug final : public handler {
 public:
  // Builds the three profiles, all stopped.
  debug();
  void process(state& s) override;

  // One profile. Start and stop answer false on failure, after logging why.
  struct profile {
    std::string name;
    bool running = false;
    std::function<bool()> start;
    std::function<bool()> stop;
  };

 private:
  // Reports, starts or stops `p` as the command's second word says.
  void startStopStatus(profile& p, state& s) REQUIRES(mu_);
  void heapDump(state& s);

  threads::Mutex mu_;
  std::map<std::string, profile, std::less<>> profiles_ GUARDED_BY(mu_);
};

// A diagnostic file being written; closed when it goes.
class diagnosticFile {
 public:
  diagnosticFile() = default;
  explicit diagnosticFile(int fd) : fd_(fd) {}
  ~diagnosticFile();
  diagnosticFile(diagnosticFile&& other) noexcept;
  diagnosticFile& operator=(diagnosticFile&& other) noexcept;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Writes all of `bytes` and closes the file; false after logging why not.
  bool WriteAndClose(std::string_view name, std::string_view bytes);

 private:
  int fd_ = -1;
};

// Creates (or truncates) the file `name` in the working directory with the permissions 0666
// less the file-creation mask, 0660 with Server.SetPermissions. Not ok after logging why.
diagnosticFile newFile(const std::string& name);

}  // namespace cmd::diagnostics
