#include "playerfile/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "config/config.h"
#include "log/log.h"
#include "playerfile/test_hooks.h"
#include "recordjar/decode/decoder.h"
#include "threads/blocking.h"
#include "threads/mutex.h"

namespace playerfile {
namespace {

constexpr std::string_view freetext = "description";

std::filesystem::path playersDirectory() {
  return std::filesystem::path(config::Server.DataDir) / "players";
}

// Whether `account` can name a file: the 32 lower-case hexadecimal digits of a file
// identifier. The account record comes from a player file, which may have been edited.
bool isFileIdentifier(std::string_view account) {
  if (account.size() != 32) return false;
  for (const char c : account) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string errorText(int error) {
  return std::strerror(error);
}

std::string accountOf(const recordjar::Jar& jar) {
  if (jar.empty()) return {};
  return recordjar::decode::Bytes(jar.front().Value("account"));
}

// Writes all of `bytes` to `fd`; false with errno set on a failure.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Flushes the directory `path` itself, so that a rename in it survives a crash.
bool syncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// What the guards know of one account's file.
struct fileState {
  std::uint64_t written = 0;  // the stamp of the records the file holds
  std::size_t pending = 0;    // saves under way
};

struct fileGuard {
  threads::Mutex mu;
  std::condition_variable settled;  // a save under way ended
  std::unordered_map<std::string, fileState> files GUARDED_BY(mu);
};

fileGuard& guardOf(const std::string& account) {
  // Never destroyed: saves may still end while the process's statics are torn down.
  static fileGuard* const guards = new fileGuard[64];
  return guards[std::hash<std::string>{}(account) % 64];
}

std::function<void()>& onWaitForSaves() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

std::string Path(std::string_view account, std::string_view suffix) {
  std::string name(account);
  name += suffix;
  return (playersDirectory() / name).string();
}

bool Absent(std::string_view account) {
  const std::string path = Path(account);
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

Contents Read(const std::string& path) {
  Contents r;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return r;
  r.opened = true;
  ::fstat(fd, &r.seen);
  bool damaged = false;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      damaged = n < 0;
      break;
    }
    if (r.bytes.size() + static_cast<std::size_t>(n) > maxFileBytes) {
      damaged = true;
      break;
    }
    r.bytes.append(chunk, static_cast<std::size_t>(n));
  }
  r.closed = ::close(fd) == 0;
  if (damaged) r.bytes.clear();
  return r;
}

bool ReplacedSince(const std::string& path, const Contents& read) {
  struct stat now {};
  return ::stat(path.c_str(), &now) != 0 || now.st_ino != read.seen.st_ino ||
         now.st_mtim.tv_sec != read.seen.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != read.seen.st_mtim.tv_nsec;
}

std::uint64_t TakeStamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

PendingSave::PendingSave(const recordjar::Jar& jar) : account_(accountOf(jar)), stamp_(TakeStamp()) {
  fileGuard& guard = guardOf(account_);
  const threads::MutexLock lock(guard.mu);
  ++guard.files[account_].pending;
}

PendingSave::~PendingSave() {
  fileGuard& guard = guardOf(account_);
  {
    const threads::MutexLock lock(guard.mu);
    --guard.files[account_].pending;
  }
  guard.settled.notify_all();
}

void WaitForSaves(const std::string& account) {
  fileGuard& guard = guardOf(account);
  threads::UniqueLock lock(guard.mu);
  for (;;) {
    const auto it = guard.files.find(account);
    if (it == guard.files.end() || it->second.pending == 0) return;
    if (const std::function<void()>& hook = onWaitForSaves()) hook();
    const threads::BlockTimer timer("player file");
    guard.settled.wait(lock.native());
  }
}

bool Write(const recordjar::Jar& jar) {
  return Write(jar, TakeStamp());
}

bool Write(const recordjar::Jar& jar, std::uint64_t stamp) {
  if (jar.empty()) return false;
  const std::string account = accountOf(jar);
  const std::string dir = playersDirectory().string();
  const std::string temporary = Path(account, ".tmp");
  const std::string final = Path(account);
  if (!isFileIdentifier(account)) {
    logging::Printf("Error saving player: {}, {}", temporary, "not a file identifier");
    return false;
  }

  std::ostringstream text;
  recordjar::Write(jar, text, freetext);

  fileGuard& guard = guardOf(account);
  const threads::BlockingLock writing(guard.mu, "player file");
  std::uint64_t& onDisk = guard.files[account].written;
  if (onDisk > stamp) return true;

  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    logging::Printf("Error saving player: {}, {}", temporary, errorText(errno));
    return false;
  }
  if (config::Server.SetPermissions && ::fchmod(fd, 0660) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    logging::Printf("Error changing save file permissions: {}, {}", temporary, errorText(error));
    return false;
  }
  // A file cut short by a full disk, or not on stable storage, must never replace the one
  // that is: every write, the flush and the close are checked before the rename.
  const bool written = writeAll(fd, text.view()) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && written) {
    error = errno;
    ::unlink(temporary.c_str());
    logging::Printf("Error saving player: {}, {}", temporary, errorText(error));
    return false;
  }
  if (!written) {
    ::unlink(temporary.c_str());
    logging::Printf("Error saving player: {}, {}", temporary, errorText(error));
    return false;
  }
  if (std::rename(temporary.c_str(), final.c_str()) != 0) {
    error = errno;
    // A copy of the account's secrets is not left lying about under another name.
    ::unlink(temporary.c_str());
    logging::Printf("Error renaming save file: {}, {}, {}", temporary, final, errorText(error));
    return false;
  }
  onDisk = stamp;
  if (!syncDirectory(dir)) {
    logging::Printf("Error saving player: {}, {}", dir, errorText(errno));
    return false;
  }
  logging::Printf("Player saved: {}.kvz", account);
  return true;
}

bool WrittenSince(const std::string& account, std::uint64_t stamp) {
  fileGuard& guard = guardOf(account);
  const threads::MutexLock lock(guard.mu);
  const auto it = guard.files.find(account);
  return it != guard.files.end() && it->second.written > stamp;
}

namespace test_hooks {

void SetOnWaitForSaves(std::function<void()> hook) {
  onWaitForSaves() = std::move(hook);
}

}  // namespace test_hooks

}  // namespace playerfile
