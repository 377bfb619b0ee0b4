#include "frontend/login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string_view>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/start.h"
#include "cmd/save.h"
#include "config/config.h"
#include "frontend/account.h"
#include "frontend/digest.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "recordjar/decode/decoder.h"
#include "text/unicode.h"

namespace frontend {
namespace {

constexpr std::string_view incorrect = "Acount ID or password is incorrect.\n";

std::string red(std::string_view text) {
  return std::string("\033[31m").append(text).append("\033[0m");
}

// A player file as read: whether it opened and closed without error, and its bytes, empty
// when a read failed or the file is larger than a player file may be.
struct fileRead {
  bool opened = false;
  bool closed = false;
  std::string bytes;
  // What tells this file from one saved after it was read: saves replace the file.
  struct stat seen {};
};

fileRead readFile(const std::string& path) {
  fileRead r;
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
    if (r.bytes.size() + static_cast<std::size_t>(n) > maxPlayerFileBytes) {
      damaged = true;
      break;
    }
    r.bytes.append(chunk, static_cast<std::size_t>(n));
  }
  r.closed = ::close(fd) == 0;
  if (damaged) r.bytes.clear();
  return r;
}

// How deep inside containers `t` sits, and how many levels `t` holds: their sum may not pass
// the deepest nesting a file may give.
std::size_t depthOf(const attr::Thing& t) {
  std::size_t depth = 0;
  for (const attr::Thing* at = &t; at != nullptr && depth <= attr::maxNesting; ++depth) {
    has::Inventory* where = attr::FindLocate(*at).Where();
    at = where == nullptr ? nullptr : where->Parent();
  }
  return depth;
}

std::size_t heightOf(const attr::Thing& t, std::size_t limit) {
  if (limit == 0) return 1;
  std::size_t inner = 0;
  const has::Inventory& inventory = attr::FindInventory(t);
  for (const auto& list : {inventory.Everything(), inventory.Disabled()}) {
    for (const attr::ThingPtr& inside : list) {
      inner = std::max(inner, heightOf(*inside, limit - 1));
    }
  }
  return 1 + inner;
}

// Whether `inner` lies (at any depth) inside `outer`, or is it.
bool holds(const attr::Thing& inner, const attr::Thing& outer) {
  std::size_t steps = 0;
  for (const attr::Thing* at = &outer; at != nullptr && steps <= attr::maxNesting + 1; ++steps) {
    if (at == &inner) return true;
    has::Inventory* where = attr::FindLocate(*at).Where();
    at = where == nullptr ? nullptr : where->Parent();
  }
  return false;
}

// Puts the Things the record's INVENTORY field names into `container`, skipping what would
// break the tree: a reference to no record, a Thing already placed, the player itself, the
// container or anything holding it, or a nesting deeper than a file may give.
void fillInventory(std::int64_t number, const recordjar::Record& record, attr::Thing& container,
                   const std::map<std::string, attr::ThingPtr, std::less<>>& byRef,
                   const attr::Thing& player) {
  has::Inventory& inventory = attr::FindInventory(container);
  if (!inventory.Found()) return;
  const attr::HeldLocks lock(inventory);
  for (const std::string& entry : recordjar::decode::KeywordList(record.Value("INVENTORY"))) {
    const bool outOfPlay = entry.starts_with('!');
    const std::string_view ref = std::string_view(entry).substr(outOfPlay ? 1 : 0);
    const auto found = byRef.find(ref);
    if (found == byRef.end()) {
      logging::Printf("[Record: {}] Inventory reference not found: {}", number, ref);
      continue;
    }
    const attr::ThingPtr& inside = found->second;
    if (inside.get() == &player || attr::FindLocate(*inside).Where() != nullptr ||
        holds(*inside, container)) {
      logging::Printf("[Record: {}] Inventory reference skipped, already placed: {}", number, ref);
      continue;
    }
    // The player stands in a location, one level more than the file shows.
    if (1 + depthOf(container) + heightOf(*inside, attr::maxNesting + 1) > attr::maxNesting) {
      logging::Printf("[Record: {}] Inventory reference too deep: {}", number, ref);
      continue;
    }
    inventory.Add(inside);
    if (!outOfPlay) inventory.Enable(inside);
  }
}

// Aliases, health, a body and an inventory for a player saved before they existed (or whose
// file lost them).
void upgrade(attr::Thing& player) {
  const auto alias = player.FindAttrRef<has::Alias>();
  if (alias == nullptr || !alias->HasAlias("PLAYER")) {
    std::vector<std::string> words =
        alias == nullptr ? std::vector<std::string>{} : alias->Aliases();
    if (alias != nullptr) {
      for (const std::string& qualifier : alias->Qualifiers()) words.push_back("+" + qualifier);
    }
    words.emplace_back("PLAYER");
    if (alias != nullptr) player.Remove({alias->Base()});
    player.Add(attr::NewAlias(words));
  }
  if (!player.HasAttr<has::Health>()) {
    player.Add(attr::NewHealth(30, 30, 2, std::chrono::seconds(10)));
  }
  if (!player.HasAttr<has::Body>()) player.Add(attr::NewPlayerBody());
  // A player who could never carry anything is of no use: a damaged file lost the field.
  if (!player.HasAttr<has::Inventory>()) player.Add(attr::NewInventory());
}

}  // namespace

void NewLogin(frontend& fe) {
  auto step = std::make_shared<login>(fe);
  step->accountDisplay();
}

void login::accountDisplay() {
  message::Send(fe_.Buf(),
                "Enter your account ID or just press enter to create a new account, enter QUIT "
                "to leave the server:");
  fe_.nextFunc = [self = shared_from_this()] { self->accountProcess(); };
}

void login::accountProcess() {
  const std::string& input = fe_.Input();
  if (input.empty()) {
    NewAccount(fe_);
    return;
  }
  if (text::EqualAsciiUpper(input, "QUIT")) {
    fe_.Close();
    return;
  }
  account_ = FileIdentifier(input);
  passwordDisplay();
}

void login::passwordDisplay() {
  message::Send(fe_.Buf(), "Enter the password for your account ID or just press enter to cancel:");
  fe_.HideInput(true);
  fe_.nextFunc = [self = shared_from_this()] { self->passwordProcess(); };
}

void login::refuse(std::string_view message) {
  message::Send(fe_.Buf(), red(message));
  NewLogin(fe_);
}

void login::passwordProcess() {
  fe_.HideInput(false);
  if (fe_.Input().empty()) {
    message::Send(fe_.Buf(), "\033[33m", "Login cancelled.\n", "\033[0m");
    NewLogin(fe_);
    return;
  }
  const std::string path = cmd::PlayerFilePath(account_);
  const fileRead file = readFile(path);
  if (!file.opened) {
    fe_.WipeInput();
    fe_.Log()("Error opening account: {}.kvz", account_);
    return refuse(incorrect);
  }
  if (!file.closed) {
    fe_.WipeInput();
    fe_.Log()("Error closing account: {}.kvz", account_);
    return refuse(incorrect);
  }
  recordjar::Jar jar = recordjar::Read(std::string_view(file.bytes), "description");
  if (jar.size() < 2) {
    fe_.WipeInput();
    fe_.Log()("Account file corrupted: {}.kvz", account_);
    return refuse("Sorry, there is a problem with your account, please contact the admins.\n");
  }
  const std::string salt = recordjar::decode::Bytes(jar.front().Value("SALT"));
  const std::string stored(text::TrimSpace(jar.front().Value("PASSWORD")));
  PasswordDigest digest = DigestOf(salt, fe_.Input());
  fe_.WipeInput();
  const bool match = SameText(Base64URL(digest), stored);
  Zero(digest);
  if (!match) {
    fe_.Log()("Password invalid for: {}.kvz", account_);
    return refuse(incorrect);
  }
  if (!TakeAccount(account_)) {
    fe_.Log()("Account already logged in: {}.kvz", account_);
    return refuse(
        "Acount is already logged in. If your connection to the server was unceramoniously "
        "terminated you may need to wait a while for the account to automatically logout.\n");
  }
  fe_.account = account_;
  // The session that held the account until now may have saved it since it was read (a player
  // logging back in while the old connection logs out): what is played is the file as it is
  // now.
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0 || now.st_ino != file.seen.st_ino ||
      now.st_mtim.tv_sec != file.seen.st_mtim.tv_sec ||
      now.st_mtim.tv_nsec != file.seen.st_mtim.tv_nsec) {
    const fileRead current = readFile(path);
    jar = recordjar::Read(std::string_view(current.bytes), "description");
    if (!current.opened || !current.closed || jar.size() < 2) {
      ReleaseAccount(account_);
      fe_.account.clear();
      fe_.Log()("Account file corrupted: {}.kvz", account_);
      return refuse("Sorry, there is a problem with your account, please contact the admins.\n");
    }
  }
  const recordjar::Record& record = jar.front();

  attr::Account accountRecord = attr::Account::Unmarshal(record);
  // The file read is the one this account saves to, whatever a hand-edited record says.
  accountRecord.account = account_;
  auto attribute = std::make_shared<attr::Player>(fe_.Output(), has::promptBrief);
  attribute->SetAccountRecord(accountRecord);
  fe_.player = assemblePlayer(jar, 1);
  fe_.player->Add(attribute);

  message::Send(fe_.Buf(), "\033[32m", "Welcome back ",
                attr::FindName(*fe_.player).NameText("Someone"), "!", "\033[0m");
  fe_.Log()("Account login: {}.kvz", account_);
  NewMenu(fe_);
}

attr::ThingPtr assemblePlayer(const recordjar::Jar& records, std::size_t first) {
  if (first >= records.size()) return nullptr;
  std::vector<attr::ThingPtr> made;
  std::map<std::string, attr::ThingPtr, std::less<>> byRef;
  made.reserve(records.size() - first);
  for (std::size_t i = first; i < records.size(); ++i) {
    const auto number = static_cast<std::int64_t>(i - first + 1);
    attr::ThingPtr t = attr::Thing::New();
    t->NotUnique();
    t->Unmarshal(number, records[i]);
    // A player and what it carries are never where players enter the game: a Start would
    // send them into this player's inventory.
    while (const auto start = t->FindAttrRef<has::Start>()) {
      logging::Printf("[Record: {}] Start field ignored", number);
      t->Remove({start->Base()});
      start->Free();
    }
    byRef[recordjar::decode::Keyword(records[i].Value("REF"))] = t;
    made.push_back(std::move(t));
  }
  const attr::Thing& playerTemplate = *made.front();
  for (std::size_t i = first; i < records.size(); ++i) {
    const auto found = byRef.find(recordjar::decode::Keyword(records[i].Value("REF")));
    // A later record with the same reference took its place: its own INVENTORY counts.
    if (found == byRef.end() || found->second != made[i - first]) continue;
    fillInventory(static_cast<std::int64_t>(i - first + 1), records[i], *found->second, byRef,
                  playerTemplate);
  }

  attr::ThingPtr player = made.front()->DeepCopy();
  player->SetOrigins();
  player->LoadHooks();
  for (const attr::ThingPtr& t : made) t->Free();
  upgrade(*player);
  return player;
}

}  // namespace frontend
