#include "cmd/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "attr/inventory.h"
#include "attr/player.h"
#include "cmd/state.h"
#include "config/config.h"
#include "log/log.h"
#include "message/buffer.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "threads/blocking.h"
#include "threads/mutex.h"

namespace cmd {
namespace {

constexpr std::string_view freetext = "description";

// Appends the records of what `inventory` holds: in play first, then out of play, each
// followed by what it holds in turn. A Thing that is not collectable stays out, with all it
// holds.
void appendContents(recordjar::Jar& jar, const has::Inventory& inventory, std::size_t depth) {
  if (!inventory.Found() || depth > attr::maxNesting) return;
  for (const auto& list : {inventory.Contents(), inventory.Disabled()}) {
    for (const attr::ThingPtr& t : list) {
      if (!t->Collectable()) continue;
      jar.push_back(t->Marshal());
      appendContents(jar, attr::FindInventory(*t), depth + 1);
    }
  }
}

// Cuts every inventory field down to the references that have a record in `jar`.
void fixInventory(recordjar::Jar& jar) {
  std::set<std::string, std::less<>> refs;
  for (const recordjar::Record& r : jar) {
    if (const auto ref = r.Get("ref")) refs.emplace(*ref);
  }
  for (recordjar::Record& r : jar) {
    const auto field = r.Get("inventory");
    if (!field) continue;
    std::vector<std::string> kept;
    for (std::string& ref : recordjar::decode::KeywordList(*field)) {
      const std::string_view bare = std::string_view(ref).substr(ref.starts_with('!') ? 1 : 0);
      if (refs.contains(bare)) kept.push_back(std::move(ref));
    }
    r.Set("inventory", recordjar::encode::KeywordList(kept));
  }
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
std::filesystem::path playersDirectory() {
  return std::filesystem::path(config::Server.DataDir) / "players";
}

// Keeps the writes of one player file apart, and remembers the stamp of what each file holds.
// Files hash to one of a few guards, so that saves of different players rarely wait on each
// other. An account's entry stays once it has saved: a few dozen bytes an account.
struct fileGuard {
  threads::Mutex mu;
  std::unordered_map<std::string, std::uint64_t> written GUARDED_BY(mu);
};

fileGuard& guardOf(const std::string& account) {
  static fileGuard guards[64];
  return guards[std::hash<std::string>{}(account) % std::size(guards)];
}

bool syncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

}  // namespace

recordjar::Jar PlayerJar(attr::Thing& player) {
  const has::Player& attribute = attr::FindPlayer(player);
  if (!attribute.Found()) return {};
  player.SaveHooks();
  recordjar::Jar jar;
  jar.push_back(attribute.AccountRecord().Marshal());
  jar.push_back(player.Marshal());
  appendContents(jar, attr::FindInventory(player), 1);
  fixInventory(jar);
  return jar;
}

std::string PlayerFilePath(std::string_view account, std::string_view suffix) {
  std::string name(account);
  name += suffix;
  return (playersDirectory() / name).string();
}

std::uint64_t TakeSaveStamp() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool WritePlayerFile(const recordjar::Jar& jar, std::uint64_t stamp) {
  if (jar.empty()) return false;
  const std::string account(recordjar::decode::Bytes(jar.front().Value("account")));
  const std::string dir = playersDirectory().string();
  const std::string temporary = PlayerFilePath(account, ".tmp");
  const std::string final = PlayerFilePath(account);
  if (!isFileIdentifier(account)) {
    logging::Printf("Error saving player: {}, {}", temporary, "not a file identifier");
    return false;
  }

  std::ostringstream text;
  recordjar::Write(jar, text, freetext);

  fileGuard& guard = guardOf(account);
  const threads::BlockingLock writing(guard.mu, "player file");
  std::uint64_t& onDisk = guard.written[account];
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

void save::process(state& s) {
  if (!attr::FindPlayer(*s.actor).Found()) {
    message::SendBad(s.msg.Actor.get(), "You are beyond saving.");
    return;
  }
  // Built under the locks, written once they are let go.
  auto jar = std::make_shared<recordjar::Jar>(PlayerJar(*s.actor));
  const std::uint64_t stamp = TakeSaveStamp();
  s.AfterLocks([jar, stamp] {
    if (WritePlayerFile(*jar, stamp))
      return state::Report{message::colorGood, std::string(savedText)};
    return state::Report{message::colorBad, std::string(saveFailedText)};
  });
  s.ok = true;
}

}  // namespace cmd
