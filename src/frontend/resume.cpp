/*
 * Carries a connection's dialogue over a restart: PositionOf notes where it stands, SaveForRestart
 * writes the player, and Resume rebuilds a front end from the two. Loading takes the account as a
 * login does but asks for no password, and whatever fails falls back to the greeting or the menu.
 */
#include "frontend/resume.h"

#include <string_view>

#include "attr/locate.h"
#include "cmd/cmd.h"
#include "frontend/game.h"
#include "frontend/login.h"
#include "frontend/menu.h"
#include "message/buffer.h"
#include "playerfile/file.h"
#include "stats/players.h"

namespace frontend {
namespace {

constexpr std::string_view startAgain =
    "\033[33mThe server restarted; please start again.\033[0m\n";

// Builds the player of `account` from its file into fe; false when the account is in use or
// its file cannot be read.
bool loadPlayer(frontend& fe, const std::string& account) {
  if (!TakeAccount(account)) {
    fe.Log()("Account already logged in: {}.kvz", account);
    return false;
  }
  const playerfile::Contents file = playerfile::Read(playerfile::Path(account));
  const recordjar::Jar jar = recordjar::Read(std::string_view(file.bytes), "description");
  if (!file.opened || !file.closed || jar.size() < 2) {
    ReleaseAccount(account);
    fe.Log()("Account file corrupted: {}.kvz", account);
    return false;
  }
  // Set last, so after a failed load the front end names no account and its Close releases none.
  fe.account = account;
  BuildPlayer(fe, jar, account);
  return true;
}

}  // namespace

// Starts from the login default and moves up only as facts are found: a player who is not listed,
// or stands nowhere, is reported as in the menu.
Position PositionOf(const frontend& fe) {
  Position at;
  if (fe.player == nullptr || fe.account.empty()) return at;
  at.account = fe.account;
  at.place = Position::Place::menu;
  if (!stats::Find(fe.player)) return at;
  const std::shared_ptr<has::Inventory> where = attr::FindLocate(*fe.player).WhereRef();
  if (where == nullptr) return at;
  const attr::Thing* location = where->Outermost().Parent();
  if (location == nullptr) return at;
  at.place = Position::Place::game;
  at.location = location->Ref();
  at.standsIn = location;
  return at;
}

bool SaveForRestart(const attr::ThingPtr& player, const std::string& account,
                    playerfile::Batch* batch) {
  // Taken before the command, since success is judged by a write after this stamp. With a batch
  // the file may not be written yet, so one the batch holds counts too.
  const std::uint64_t before = playerfile::TakeStamp();
  if (batch == nullptr) {
    cmd::Parse(player, "SAVE");
  } else {
    const playerfile::Batch::Scope joined(*batch);
    cmd::Parse(player, "SAVE");
  }
  return playerfile::WrittenSince(account, before) ||
         (batch != nullptr && batch->Holds(account, before));
}

std::unique_ptr<frontend> Resume(logging::Conn log, std::shared_ptr<has::Writer> output,
                                 const Position& at, has::Inventory* here) {
  std::unique_ptr<frontend> fe = frontend::New(std::move(log), std::move(output));
  if (at.place == Position::Place::login || !loadPlayer(*fe, at.account)) {
    message::Send(fe->Buf(), startAgain);
    // The first step runs on this empty line, so the notice and the greeting are delivered
    // together.
    fe->Parse("");  // the greeting
    return fe;
  }
  if (at.place == Position::Place::menu) {
    NewMenu(*fe);
  } else {
    if (here == nullptr) fe->Log()("Location gone after the restart: {}:{}", at.zone, at.location);
    // A null location makes enter pick a start. If there is none, it returns before listing the
    // player, which is what the check below looks for.
    ResumeGame(*fe, here);
    // Nowhere to enter the game at: the menu, as for a player who picks it there.
    if (!stats::Find(fe->player)) NewMenu(*fe);
  }
  // Does nothing for a player in the game, whose buffer has been released.
  fe->Flush();
  return fe;
}

}  // namespace frontend
