#pragma once
// Player: marks a Thing as a connected player and is its output. Every write to the player
// goes out with the player's prompt appended, so a player always ends up at a fresh prompt.
// A Player also refuses being junked and having things put into it, and carries the
// account record that saving writes at the head of the player file.
//
// Ownership: the writer is shared with the connection that made it and with every copy of
// the Player, so that no copy can ever write through a writer that has gone; once its
// connection has closed, a writer writes nothing (has::Writer). Free forgets it.
//
// Thread-safety: the writer, the prompt style and the account are guarded by `writerMu_`, a
// reader/writer lock of its own, held shared while the writer writes. Write may be called
// from any thread; it builds the prompt before it takes `writerMu_` (a Thing's lock comes
// before its attributes' locks), and Free waits for a write in progress, so nothing reaches
// the writer through a Player once it is freed. The absent Player is one immortal object.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/player.h"
#include "has/vetoes.h"
#include "recordjar/record.h"
#include "threads/mutex.h"

namespace attr {

class Thing;

// The account a player logs in with, as the player file keeps it.
struct Account {
  std::string account;   // the file identifier
  std::string password;  // the password digest in URL-safe base64
  std::string salt;
  std::chrono::system_clock::time_point created{};
  // Colour on or off, when the player has chosen with /colour; unset, the connection's
  // default holds (on, unless the client is a screen reader or has no ANSI).
  std::optional<bool> colour;

  // The fields "account", "password", "salt" (white space trimmed) and "created", and
  // "colour" ("on" or "off") only when chosen.
  recordjar::Record Marshal() const;
  // Filled from the upper-cased fields ACCOUNT, PASSWORD, SALT and CREATED; missing fields
  // stay empty, and CREATED decodes as a date-time (the current time when invalid); COLOUR is
  // chosen only when it says "on" or "off".
  static Account Unmarshal(const recordjar::Record& record);

  bool operator==(const Account&) const = default;
};

class Player final : public Kind<has::Player, has::Vetoes> {
 public:
  // The absent Player (Found is false); also the registry's prototype.
  static Player& Absent();
  // A player writing to `writer` (null: to nothing); the style is brief and the account
  // empty.
  explicit Player(std::shared_ptr<has::Writer> writer, has::PromptStyle style = has::promptBrief);

  // How much data a Player holds for its next write.
  static constexpr std::size_t maxHeldData = 32;

  // has::Player
  has::PromptStyle SetPromptStyle(has::PromptStyle style) override;
  has::PromptStyle CurrentPromptStyle() const override;
  // Writes the text (the prompt left out where the writer says so), then the data held for
  // it, with Char.Vitals when the health it shows has changed since the last sent.
  has::WriteResult Write(std::string_view bytes) override;
  bool WantsData(std::string_view package) const override;
  // At most maxHeldData are held; more are dropped.
  void SendData(std::string_view package, std::string_view json) override;
  Account AccountRecord() const override;
  void SetAccountRecord(const Account& account) override;

  // has::Vetoes
  // Vetoes JUNK (a player is not rubbish) and PUTIN (a player is no container), for the
  // first of `cmds` that is either.
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override;
  using has::Vetoes::Check;

  // has::Attribute
  // The same writer and style; the account stays with the original.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // Forgets the writer, then the parent.
  void Free() override;
  // Players are never saved as a field: empty.
  has::MarshaledField Marshal() const override { return {}; }
  // A "player" field in a file adds nothing: nullptr.
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "attr::Player"; }

 private:
  struct AbsentTag {};
  explicit Player(AbsentTag);

  mutable threads::SharedMutex writerMu_;
  std::shared_ptr<has::Writer> writer_ GUARDED_BY(writerMu_);  // null once freed
  has::PromptStyle style_ GUARDED_BY(writerMu_) = has::promptNone;
  Account account_ GUARDED_BY(writerMu_);

  // Data waiting for the next write, and the health Char.Vitals last told; after writerMu_.
  struct heldData {
    std::string package;
    std::string json;
  };
  mutable threads::Mutex dataMu_;
  // Whether held_ may hold anything: a write without vitals to tell looks no further, so a
  // player without GMCP takes no lock more than before.
  std::atomic<bool> holding_{false};
  std::vector<heldData> held_ GUARDED_BY(dataMu_);
  std::int64_t toldHp_ GUARDED_BY(dataMu_) = -1;
  std::int64_t toldMaxHp_ GUARDED_BY(dataMu_) = -1;
};

std::shared_ptr<Player> NewPlayer(std::shared_ptr<has::Writer> writer);
// The first Player capability of `thing`, or the absent Player. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::Player& FindPlayer(const Thing& thing);

}  // namespace attr
