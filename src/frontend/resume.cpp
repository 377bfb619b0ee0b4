#include "frontend/resume.h"

#include <deque>
#include <string_view>
#include <unordered_set>

#include "attr/exits.h"
#include "attr/held_locks.h"
#include "attr/locate.h"
#include "attr/start.h"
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

// The location of reference `ref`, found by walking the world's exits from its starts (the loader
// keeps its index of locations to itself); null when no start reaches one.
has::Inventory* findLocation(std::string_view ref) {
  std::unordered_set<has::Inventory*> seen;
  std::deque<has::Inventory*> next;
  // Starts are drawn at random: a few draws a start reach every part of the world that one of
  // them leads to.
  for (std::size_t i = 0; i < 4 * attr::StartCount() + 1; ++i) {
    has::Inventory* start = attr::Start::Absent().Pick();
    if (start == nullptr) break;
    if (seen.insert(&start->Outermost()).second) next.push_back(&start->Outermost());
  }
  while (!next.empty()) {
    has::Inventory* here = next.front();
    next.pop_front();
    const attr::Thing* location = here->Parent();
    if (location == nullptr) continue;
    std::vector<has::Inventory*> around;
    {
      const attr::HeldLocks lock(*here);
      if (location->Ref() == ref) return here;
      around = attr::FindExits(*location).Surrounding();
    }
    for (has::Inventory* to : around) {
      if (to != nullptr && seen.insert(to).second) next.push_back(to);
    }
  }
  return nullptr;
}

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
  fe.account = account;
  BuildPlayer(fe, jar, account);
  return true;
}

}  // namespace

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
  return at;
}

bool SaveForRestart(const attr::ThingPtr& player, const std::string& account) {
  const std::uint64_t before = playerfile::TakeStamp();
  cmd::Parse(player, "SAVE");
  return playerfile::WrittenSince(account, before);
}

std::unique_ptr<frontend> Resume(logging::Conn log, std::shared_ptr<has::Writer> output,
                                 const Position& at) {
  std::unique_ptr<frontend> fe = frontend::New(std::move(log), std::move(output));
  if (at.place == Position::Place::login || !loadPlayer(*fe, at.account)) {
    message::Send(fe->Buf(), startAgain);
    fe->Parse("");  // the greeting
    return fe;
  }
  if (at.place == Position::Place::menu) {
    NewMenu(*fe);
  } else {
    has::Inventory* here = findLocation(at.location);
    if (here == nullptr) fe->Log()("Location gone after the restart: {}", at.location);
    ResumeGame(*fe, here);
    // Nowhere to enter the game at: the menu, as for a player who picks it there.
    if (!stats::Find(fe->player)) NewMenu(*fe);
  }
  fe->Flush();
  return fe;
}

}  // namespace frontend
