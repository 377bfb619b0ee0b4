#include "playerfile/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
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

// Opens `path` with `flags` and flushes it to stable storage; errno tells why when it fails.
// A write-back error no one has seen yet is reported to a descriptor opened after it.
bool syncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

// Flushes the directory `path` itself, so that a rename in it survives a crash.
bool syncDirectory(const std::string& path) {
  return syncPath(path, O_RDONLY | O_DIRECTORY);
}

// Starts writing `fd`'s bytes to the disk without waiting: the blocks of a batch's files are
// then placed together, and one journal commit covers the syncs of them all.
bool startWriteBack(int fd) {
  return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
}

// Flushes the file at `path` to stable storage.
bool syncFile(const std::string& path) {
  return syncPath(path, O_RDONLY);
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

// The batch the calling thread's Writes join, if any.
thread_local Batch* joined = nullptr;

constexpr std::string_view batchSuffix = ".restart.tmp";
// How many of a batch's files are flushed at once.
constexpr std::size_t syncThreads = 64;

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

PendingSave::PendingSave(const recordjar::Jar& jar)
    : account_(accountOf(jar)), stamp_(TakeStamp()) {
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
  // A batch's file has a name of its own: an ordinary save meanwhile writes ".tmp".
  const std::string temporary = Path(account, joined != nullptr ? batchSuffix : ".tmp");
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
  const bool written =
      writeAll(fd, text.view()) && (joined != nullptr ? startWriteBack(fd) : ::fsync(fd) == 0);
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
  if (joined != nullptr) {
    joined->add(account, stamp);
    return true;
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

Batch::Batch()
    : directory_(::open(playersDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

Batch::~Batch() {
  const threads::MutexLock lock(mu_);
  for (const held& f : files_) ::unlink(Path(f.account, batchSuffix).c_str());
  if (directory_ >= 0) ::close(directory_);
}

Batch::Scope::Scope(Batch& batch) {
  joined = &batch;
}

Batch::Scope::~Scope() {
  joined = nullptr;
}

void Batch::add(std::string account, std::uint64_t stamp) {
  const threads::MutexLock lock(mu_);
  files_.push_back({std::move(account), stamp});
}

bool Batch::Holds(const std::string& account, std::uint64_t stamp) const {
  const threads::MutexLock lock(mu_);
  return std::any_of(files_.begin(), files_.end(),
                     [&](const held& f) { return f.account == account && f.stamp > stamp; });
}

bool Batch::Commit() {
  const std::string dir = playersDirectory().string();
  if (directory_ < 0) {
    logging::Printf("Error saving player: {}, {}", dir, "no directory");
    return false;
  }
  // Taken out of the batch first: a Write holds its file's guard while it joins the batch,
  // so the batch's lock is never held while a guard is taken. What is not put in place goes
  // back, to be removed with the batch.
  std::vector<held> files;
  {
    const threads::MutexLock lock(mu_);
    files.swap(files_);
  }
  const auto keep = [this](std::vector<held> left) {
    const threads::MutexLock lock(mu_);
    files_ = std::move(left);
  };
  // Every file on stable storage before any rename. The syncs run side by side: each waits
  // for the journal commit that the first one started.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> synced{true};
  {
    std::vector<std::thread> syncers;
    for (std::size_t t = 0; t < std::min(files.size(), syncThreads); ++t) {
      syncers.emplace_back([&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
          const std::string temporary = Path(files[i].account, batchSuffix);
          if (!syncFile(temporary)) {
            logging::Printf("Error saving player: {}, {}", temporary, errorText(errno));
            synced = false;
          }
        }
      });
    }
    for (std::thread& t : syncers) t.join();
  }
  if (!synced) {
    keep(std::move(files));
    return false;
  }
  bool ok = true;
  std::vector<held> left;
  for (held& f : files) {
    const std::string temporary = Path(f.account, batchSuffix);
    fileGuard& guard = guardOf(f.account);
    const threads::BlockingLock writing(guard.mu, "player file");
    std::uint64_t& onDisk = guard.files[f.account].written;
    if (onDisk > f.stamp) {
      ::unlink(temporary.c_str());
      continue;
    }
    if (std::rename(temporary.c_str(), Path(f.account).c_str()) != 0) {
      logging::Printf("Error renaming save file: {}, {}, {}", temporary, Path(f.account),
                      errorText(errno));
      left.push_back(std::move(f));
      ok = false;
      continue;
    }
    onDisk = f.stamp;
    logging::Printf("Player saved: {}.kvz", f.account);
  }
  keep(std::move(left));
  if (::fsync(directory_) != 0) {
    logging::Printf("Error saving player: {}, {}", dir, errorText(errno));
    return false;
  }
  return ok;
}

namespace test_hooks {

void SetOnWaitForSaves(std::function<void()> hook) {
  onWaitForSaves() = std::move(hook);
}

}  // namespace test_hooks

}  // namespace playerfile
