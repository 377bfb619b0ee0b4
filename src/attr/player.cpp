/*
 * Sends text to a connected player with the prompt appended, and carries the out-of-band data that
 * goes with it. SendData queues packages, and the next Write that gets through to the writer
 * flushes them after its text, adding fresh vitals when the health has changed. Writer, style and
 * account sit under one reader/writer lock, the queue and the last health told under a second one
 * that Write takes inside the first. The neutral interface answers and the account's record form
 * are defined here too.
 */
#include "attr/player.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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
  return promptNone;
}

has::PromptStyle has::Player::CurrentPromptStyle() const {
  return promptNone;
}

has::WriteResult has::Player::Write(std::string_view /*bytes*/) {
  return {};
}

bool has::Player::WantsData(std::string_view /*package*/) const {
  return false;
}

void has::Player::SendData(std::string_view /*package*/, std::string_view /*json*/) {}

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
  // An unset choice writes no field, so reading the record back leaves it unset and the
  // connection's default still holds.
  if (colour.has_value()) record.Set("colour", *colour ? "on" : "off");
  return record;
}

Account Account::Unmarshal(const recordjar::Record& record) {
  Account a;
  a.account = recordjar::decode::Bytes(record.Value("ACCOUNT"));
  a.password = recordjar::decode::Bytes(record.Value("PASSWORD"));
  a.salt = recordjar::decode::Bytes(record.Value("SALT"));
  // Decoded only when present: a missing field keeps the epoch from the member's initialiser.
  if (const auto created = record.Get("CREATED")) a.created = recordjar::decode::DateTime(*created);
  const std::string colour = recordjar::decode::Keyword(record.Value("COLOUR"));
  if (colour == "ON") a.colour = true;
  if (colour == "OFF") a.colour = false;
  return a;
}

Player& Player::Absent() {
  // Never deleted, so references handed out by lookups stay valid even during static destruction.
  static Player* const absent = new Player(AbsentTag{});
  return *absent;
}

Player::Player(std::shared_ptr<has::Writer> writer, has::PromptStyle style)
    : Kind(false), writer_(std::move(writer)), style_(style) {}

Player::Player(AbsentTag) : Kind(true) {}

has::PromptStyle Player::SetPromptStyle(has::PromptStyle style) {
  if (!Found()) return has::promptNone;
  const threads::MutexLock lock(writerMu_);
  // Hands back the style it replaces, so a caller can restore it later.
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
  bool prompted = true;
  bool vitals = false;
  {
    // Takes a snapshot under the lock and lets go at the end of the block, because the Health
    // lookups below must run without it.
    const threads::ReaderLock lock(writerMu_);
    if (writer_ == nullptr) return {};
    style = style_;
    prompted = writer_->Prompted();
    vitals = writer_->WantsData("Char.Vitals");
  }
  // The prompt and the vitals read the parent's Health, whose lock comes before ours.
  std::string out(bytes);
  const Thing* parent = Parent();
  if (prompted) {
    out.append("\033[35m");
    if (parent != nullptr) out.append(FindHealth(*parent).Prompt(style));
    // With promptNone the colour code and Health's own text are still appended; just the ">" is
    // dropped.
    if (style != has::promptNone) out.append(">");
  }
  // -1 stands for no health to tell: without a parent or a Health, the check on points.current
  // below skips the vitals.
  has::Health::Points points{-1, -1};
  if (vitals && parent != nullptr) {
    if (has::Health& health = FindHealth(*parent); health.Found()) points = health.State();
  }

  // Free may have run while the lock was down, so the writer is tested again. This lock is then
  // held to the end, which keeps the writer in place for the data as well.
  const threads::ReaderLock lock(writerMu_);
  if (writer_ == nullptr) return {};
  has::WriteResult result = writer_->Write(out);
  // Skips the data lock when there are neither vitals to tell nor anything queued.
  if (!vitals && !holding_.load(std::memory_order_acquire)) return result;
  std::vector<heldData> data;
  {
    const threads::MutexLock held(dataMu_);
    // Emptying the queue by swap keeps dataMu_ brief: the writer is called after it is released,
    // and a SendData arriving meanwhile queues for the next write.
    data.swap(held_);
    holding_.store(false, std::memory_order_relaxed);
    // If 20 of 30 was last told, 18 of 30 is sent and a second write at 18 of 30 sends nothing.
    if (points.current >= 0 && (points.current != toldHp_ || points.maximum != toldMaxHp_)) {
      toldHp_ = points.current;
      toldMaxHp_ = points.maximum;
      data.push_back({"Char.Vitals",
                      nlohmann::json{{"hp", points.current}, {"maxhp", points.maximum}}.dump()});
    }
  }
  // Queued packages go out in the order they came, vitals last. The result returned is that of the
  // text alone.
  for (const heldData& d : data) writer_->SendData(d.package, d.json);
  return result;
}

bool Player::WantsData(std::string_view package) const {
  if (!Found()) return false;
  const threads::ReaderLock lock(writerMu_);
  return writer_ != nullptr && writer_->WantsData(package);
}

void Player::SendData(std::string_view package, std::string_view json) {
  if (!Found()) return;
  const threads::MutexLock held(dataMu_);
  if (package == "Char.Vitals") {
    // Told afresh at the next write, with the health it shows.
    toldHp_ = -1;
    return;
  }
  if (held_.size() < maxHeldData) held_.push_back({std::string(package), std::string(json)});
  holding_.store(true, std::memory_order_release);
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

has::VetoPtr Player::Check(const Thing& /*actor*/, std::span<const std::string_view> cmds) const {
  if (!Found()) return nullptr;
  // The first matching command decides: for GET, PUTIN, JUNK the veto is the one for PUTIN.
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
  const threads::ReaderLock lock(writerMu_);
  // A copy of a freed Player has no writer either.
  return std::make_shared<Player>(writer_, style_);
}

text::tree::Node* Player::Dump(text::tree::Node* node) const {
  return node->Append("{} {}", fmt::ptr(this), TypeName());
}

void Player::Free() {
  if (!Found()) return;
  {
    // The exclusive lock waits for writes holding the shared one, and is released before the base
    // class does its part.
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
