#include "frontend/frontend.h"

#include <exception>
#include <set>
#include <utility>

#include "attr/thing.h"
#include "cmd/cmd.h"
#include "config/config.h"
#include "frontend/digest.h"
#include "frontend/input.h"
#include "frontend/login.h"
#include "playerfile/file.h"
#include "stats/players.h"
#include "text/unicode.h"
#include "threads/mutex.h"

namespace frontend {
namespace {

// An input line is at most this long after the connection's cleaning; room for it up front
// means taking a line never copies it into a larger buffer, leaving an unwiped copy behind.
constexpr std::size_t inputRoom = maxInputLine;

constexpr std::string_view prompt = "\033[35m>";

struct accountSet {
  threads::Mutex mu;
  std::set<std::string, std::less<>> inuse GUARDED_BY(mu);
};

accountSet& accounts() {
  // Never destroyed: connections may close while the process ends.
  static accountSet* const set = new accountSet;
  return *set;
}

}  // namespace

std::unique_ptr<frontend> frontend::New(logging::Conn log, std::shared_ptr<has::Writer> output) {
  return std::unique_ptr<frontend>(new frontend(std::move(log), std::move(output)));
}

frontend::frontend(logging::Conn log, std::shared_ptr<has::Writer> output)
    : log_(std::move(log)), output_(std::move(output)) {
  AcquireBuffer();
  input_.reserve(inputRoom);
  nextFunc = [this] { greetingDisplay(); };
}

frontend::~frontend() {
  // A connection closes its front end itself; this is the safety net for one that did not,
  // so that no player is left in the world. A failure here can only be logged.
  try {
    Close();
  } catch (const std::exception& e) {
    log_("Error closing front end: {}", e.what());
  } catch (...) {
    log_("Error closing front end: unknown exception");
  }
}

const Error* frontend::Parse(std::string_view line) {
  if (err_ != nullptr) return err_;
  const std::string_view trimmed = text::TrimSpace(line);
  if (trimmed.size() > input_.capacity()) Zero(input_);
  input_.assign(trimmed);
  if (!hidden_ && colourLine(input_)) {
    Zero(input_);
    if (buf_ != nullptr) buf_->Deliver(*this);
    return err_;
  }
  {
    // The step may replace nextFunc while it runs, so it runs moved out (which spares a copy
    // on every line) and goes back unless it was replaced or the front end closed. The line is
    // wiped however the step ends: it may have been a password.
    struct afterStep {
      frontend& fe;
      std::function<void()> step;
      ~afterStep() {
        Zero(fe.input_);
        if (!fe.nextFunc && fe.err_ == nullptr) fe.nextFunc = std::move(step);
      }
    } running{*this, std::exchange(nextFunc, nullptr)};
    if (running.step) running.step();
  }
  if (buf_ != nullptr) buf_->Deliver(*this);
  return err_;
}

void frontend::Flush() {
  if (err_ == nullptr && buf_ != nullptr) buf_->Deliver(*this);
}

has::WriteResult frontend::Write(std::string_view bytes) {
  if (err_ != nullptr || output_ == nullptr) return {};
  std::string out;
  out.reserve(bytes.size() + prompt.size());
  out.append(bytes).append(prompt);
  return output_->Write(out);
}

frontend::Left frontend::Close() {
  if (err_ != nullptr) return Left::outOfGame;
  err_ = &ClosedError;
  Left left = Left::outOfGame;
  if (player != nullptr && stats::Find(player)) {
    // The QUIT saves the player: whether it did is told by what the file holds since.
    const std::uint64_t before = playerfile::TakeStamp();
    cmd::Parse(player, "QUIT");
    left = playerfile::WrittenSince(account, before) ? Left::saved : Left::saveFailed;
  }
  // Nothing reaches the player any more: pending text is dropped.
  if (buf_ != nullptr) buf_->Deliver(*this);
  ReleaseAccount(account);
  ReleaseBuffer();
  output_.reset();
  nextFunc = nullptr;
  if (player != nullptr) {
    player->Free();
    player.reset();
  }
  return left;
}

void frontend::AcquireBuffer() {
  if (buf_ != nullptr) return;
  buf_ = message::AcquireBuffer();
  buf_->OmitLF(true);
}

void frontend::ReleaseBuffer() {
  message::ReleaseBuffer(std::move(buf_));
}

void frontend::WipeInput() {
  Zero(input_);
}

void frontend::HideInput(bool hidden) {
  hidden_ = hidden;
  if (err_ == nullptr && output_ != nullptr) output_->HideInput(hidden);
}

void frontend::greetingDisplay() {
  message::Send(Buf(), config::Server.Greeting);
  NewLogin(*this);
}

bool TakeAccount(const std::string& account) {
  accountSet& set = accounts();
  const threads::MutexLock lock(set.mu);
  return set.inuse.insert(account).second;
}

bool TakeNewAccount(const std::string& account, const std::function<bool()>& fileAbsent) {
  accountSet& set = accounts();
  const threads::MutexLock lock(set.mu);
  if (set.inuse.contains(account) || !fileAbsent()) return false;
  set.inuse.insert(account);
  return true;
}

void ReleaseAccount(const std::string& account) {
  if (account.empty()) return;
  accountSet& set = accounts();
  const threads::MutexLock lock(set.mu);
  set.inuse.erase(account);
}

bool verifyName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

}  // namespace frontend
