/*
 * Sends output to a connected player, adding a prompt to each write, and keeps the account record
 * beside it. Writer, style and account sit behind one lock, which Write takes twice so that the
 * prompt is built without it. Free clears the writer, after which writes return an empty result.
 * The absent Player answers before touching the lock.
 */
#include "attr/player.h"

#include <fmt/format.h>

#include <mutex>
#include <utility>

#include "attr/health.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/unicode.h"
#include "text/util.h"

// The neutral answers of the Player capability live here, beside the Account they return.
has::PromptStyle has::Player::SetPromptStyle(PromptStyle /*style*/) {
  // Nothing is stored, so the previous style is reported as none.
  return promptNone;
}

has::PromptStyle has::Player::CurrentPromptStyle() const {
  return promptNone;
}

has::WriteResult has::Player::Write(std::string_view /*bytes*/) {
  return {};
}

attr::Account has::Player::AccountRecord() const {
  return {};
}

void has::Player::SetAccountRecord(const attr::Account& /*account*/) {}

namespace attr {

recordjar::Record Account::Marshal() const {
  recordjar::Record record;
  record.Set("account", recordjar::encode::Bytes(account));
  record.Set("password", recordjar::encode::Bytes(password));
  record.Set("salt", recordjar::encode::Bytes(salt));
  record.Set("created", recordjar::encode::DateTime(created));
  return record;
}

Account Account::Unmarshal(const recordjar::Record& record) {
  Account a;
  a.account = recordjar::decode::Bytes(record.Value("ACCOUNT"));
  a.password = recordjar::decode::Bytes(record.Value("PASSWORD"));
  a.salt = recordjar::decode::Bytes(record.Value("SALT"));
  // Without the field, created keeps its zero value, the clock's epoch, instead of going through
  // the decoder.
  if (const auto created = record.Get("CREATED")) a.created = recordjar::decode::DateTime(*created);
  return a;
}

Player& Player::Absent() {
  static Player* const absent = new Player(AbsentTag{});
  return *absent;
}

Player::Player(std::shared_ptr<has::Writer> writer, has::PromptStyle style)
    : Kind(false), writer_(std::move(writer)), style_(style) {}

Player::Player(AbsentTag) : Kind(true) {}

has::PromptStyle Player::SetPromptStyle(has::PromptStyle style) {
  if (!Found()) return has::promptNone;
  const threads::MutexLock lock(writerMu_);
  // Swaps in the new style and returns the old one, so a caller can put it back later.
  return std::exchange(style_, style);
}

has::PromptStyle Player::CurrentPromptStyle() const {
  if (!Found()) return has::promptNone;
  const threads::ReaderLock lock(writerMu_);
  return style_;
}

has::WriteResult Player::Write(std::string_view bytes) {
  if (!Found()) return {};
  has::PromptStyle style = has::promptNone;
  {
    const threads::ReaderLock lock(writerMu_);
    // With no writer there is no point in building a prompt.
    if (writer_ == nullptr) return {};
    style = style_;
  }
  // The prompt reads the parent's Health, whose lock comes before ours.
  std::string out(bytes);
  // This escape sequence switches the terminal to magenta for the prompt; it is sent even when the
  // style is none.
  out.append("\033[35m");
  if (const Thing* parent = Parent(); parent != nullptr) {
    out.append(FindHealth(*parent).Prompt(style));
  }
  if (style != has::promptNone) out.append(">");

  const threads::ReaderLock lock(writerMu_);
  // Free may have run while no lock was held, so the earlier check no longer counts. The style is
  // not read again: a change made meanwhile shows from the next write.
  if (writer_ == nullptr) return {};
  return writer_->Write(out);
}

Account Player::AccountRecord() const {
  if (!Found()) return {};
  const threads::ReaderLock lock(writerMu_);
  return account_;
}

void Player::SetAccountRecord(const Account& account) {
  if (!Found()) return;
  const threads::MutexLock lock(writerMu_);
  account_ = account;
}

// The first matching word decides: for GET, PUTIN, JUNK the veto is for PUTIN. For a parent named
// "a guard" the message reads "You can't put anything into the guard!".
has::VetoPtr Player::Check(const Thing& /*actor*/, std::span<const std::string_view> cmds) const {
  if (!Found()) return nullptr;
  for (const std::string_view cmd : cmds) {
    // Command words reach checkers as typed by scripts as well as by the engine.
    const bool junk = text::EqualAsciiUpper(cmd, "JUNK");
    if (!junk && !text::EqualAsciiUpper(cmd, "PUTIN")) continue;
    const Thing* parent = Parent();
    const std::string name =
        parent != nullptr ? FindName(*parent).TheName("Someone") : std::string("Someone");
    if (junk) {
      return NewVeto("JUNK", text::TitleFirst(name) + " does not want to be junked!");
    }
    return NewVeto("PUTIN", "You can't put anything into " + name + "!");
  }
  return nullptr;
}

has::AttributePtr Player::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  // One shared lock covers both reads, so the copy gets a writer and style that belonged together.
  const threads::ReaderLock lock(writerMu_);
  // A copy of a freed Player has no writer either.
  return std::make_shared<Player>(writer_, style_);
}

text::tree::Node* Player::Dump(text::tree::Node* node) const {
  return node->Append("{} {}", fmt::ptr(this), TypeName());
}

// The inner block releases the lock before the base class does its part. Clearing the writer drops
// only this Player's share; copies keep theirs.
void Player::Free() {
  if (!Found()) return;
  {
    const threads::MutexLock lock(writerMu_);
    writer_ = nullptr;
  }
  Attribute::Free();
}

std::shared_ptr<Player> NewPlayer(std::shared_ptr<has::Writer> writer) {
  return std::make_shared<Player>(std::move(writer));
}

has::Player& FindPlayer(const Thing& thing) {
  return thing.FindAttr<has::Player>(Player::Absent());
}

}  // namespace attr
