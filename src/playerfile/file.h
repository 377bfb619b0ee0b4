#pragma once
// The player file of an account on disk: its path, reading it whole, and writing it so that a
// failure at any step leaves the old file as it was. A file is written through a temporary
// file, which is flushed to stable storage before it replaces the old one, and the directory
// is flushed after, so that a crash right after "You have been saved." loses nothing.
//
// Saves of one account may run side by side once their commands let go of the locks (its own
// SAVE, and the QUIT of a blow that kills it). Every save takes a stamp when its records are
// taken, under the locks that cover the player; writes of one file never overlap, and one whose
// records are older than what the file holds leaves it alone. A save is under way from the
// moment its records are taken (PendingSave) until it is written or given up, and a login waits
// for every save of its account under way, so that it never plays a file from before a death.
//
// Thread-safety: every function may be called from any thread. Files hash to one of a few
// guards (a mutex and a condition variable), so saves of different players rarely wait on
// each other; an account's entry stays once it has saved: a few dozen bytes an account.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recordjar/recordjar.h"
#include "threads/mutex.h"

namespace playerfile {

// What a player is told of a save.
inline constexpr std::string_view savedText = "You have been saved.";
inline constexpr std::string_view saveFailedText =
    "Oops! There was an error saving. Please notify admin.";

// The largest player file read; a file beyond it is treated as damaged.
inline constexpr std::size_t maxFileBytes = 8 * 1024 * 1024;

// The path of the player file of `account` (a file identifier), or of its temporary file with
// the suffix ".tmp".
std::string Path(std::string_view account, std::string_view suffix = ".kvz");

// Whether no player file has this identifier: false when one does, or when it cannot be told.
bool Absent(std::string_view account);

// A player file as read: whether it opened and closed without error, and its bytes, empty when
// a read failed or the file is larger than maxFileBytes.
struct Contents {
  bool opened = false;
  bool closed = false;
  std::string bytes;
  // What tells this file from one saved after it was read: a save replaces the file.
  struct stat seen {};
};
Contents Read(const std::string& path);
// Whether the file at `path` is no longer the one `read` came from.
bool ReplacedSince(const std::string& path, const Contents& read);

// The order in which records are taken: a stamp is taken as the records are, under the locks
// that cover the player. Later records have higher stamps.
std::uint64_t TakeStamp();

// A save of one account under way, with the stamp of its records: made as the records are
// taken, destroyed once they are written (or the save is given up).
class PendingSave {
 public:
  // For the account that the account record at the head of `jar` names.
  explicit PendingSave(const recordjar::Jar& jar);
  ~PendingSave();
  PendingSave(const PendingSave&) = delete;
  PendingSave& operator=(const PendingSave&) = delete;

  std::uint64_t Stamp() const { return stamp_; }

 private:
  const std::string account_;
  const std::uint64_t stamp_;
};

// Returns once no save of `account` is under way.
void WaitForSaves(const std::string& account);

// Writes `jar` (a player's records, stamped `stamp`) as the player file its account record
// names, and answers whether the file now holds it or records taken later. Failures are logged
// (a failure to flush the directory after the file was replaced counts as one); the message for
// the player is the caller's. Touches no world state: it runs without any inventory lock.
bool Write(const recordjar::Jar& jar, std::uint64_t stamp);
bool Write(const recordjar::Jar& jar);

// Whether the file of `account` holds records stamped after `stamp`.
bool WrittenSince(const std::string& account, std::uint64_t stamp);

// The saves of a restart, made durable together: a Write on a thread that holds a Batch::Scope
// writes its temporary file (".restart.tmp"), starts its write-back and leaves the rest to
// Commit, which flushes the files side by side (one journal commit serves many), renames each
// into place and flushes the directory once, instead of two waits on the disk for each player.
// Until Commit renames a file the old one stands whole. Temporary files never committed are
// removed with the batch.
class Batch {
 public:
  Batch();
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Makes the Writes of the calling thread join `batch` while it lives.
  class Scope {
   public:
    explicit Scope(Batch& batch);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // Whether a file of `account` with records stamped after `stamp` waits in the batch.
  bool Holds(const std::string& account, std::uint64_t stamp) const;
  // Puts every file in place once all are on stable storage; false on any failure, logged
  // (files already renamed then hold their new records whole).
  bool Commit();

 private:
  friend bool Write(const recordjar::Jar& jar, std::uint64_t stamp);
  struct held {
    std::string account;
    std::uint64_t stamp;
  };
  void add(std::string account, std::uint64_t stamp);

  int directory_;  // opened before any file is written, flushed once at Commit
  mutable threads::Mutex mu_;
  std::vector<held> files_ GUARDED_BY(mu_);
};

}  // namespace playerfile
