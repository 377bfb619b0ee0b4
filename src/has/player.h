#pragma once
// The Player capability: the Thing is a player in the game, and everything delivered to it
// goes out through its Player with the prompt appended.

#include <cstddef>
#include <string>
#include <string_view>

#include "has/attribute.h"
#include "has/health.h"

namespace attr {
struct Account;
}  // namespace attr

namespace has {

// What one write achieved: the bytes written and, when it failed, the error's text.
struct WriteResult {
  std::size_t written = 0;
  std::string error;

  bool ok() const { return error.empty(); }
};

// An output that takes each call as one whole write (a connection, or a test's capture).
// Implementations must accept calls from any thread. A writer is shared by the connection
// and the players writing to it, and may outlive the connection: once the connection has
// closed, Write writes nothing and answers an error.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual WriteResult Write(std::string_view bytes) = 0;
  // Whether what the player types next is a secret (a password): a connection that can, asks
  // the player's terminal not to show it. The default does nothing.
  virtual void HideInput(bool /*hidden*/) {}
  // Whether the connection takes data of `package` (e.g. "Room.Info"); cheap, any thread.
  virtual bool WantsData(std::string_view /*package*/) const { return false; }
  // Queues `json` (one JSON value) as data of `package`, after everything written before.
  virtual void SendData(std::string_view /*package*/, std::string_view /*json*/) {}
  // Turns colour on or off for everything written after, as the player chose.
  virtual void SetColour(bool /*on*/) {}
  // Whether a write made now ends with the prompt: a screen reader's connection hears the
  // prompt only after what answers the player's own line, not after what others cause.
  virtual bool Prompted() const { return true; }
};

class Player : public virtual Attribute {
 public:
  static constexpr Capability capability = Capability::Player;

  // Each operation answers as the absent Player does unless overridden, so that a stand-in
  // player (in tests) need only mark a Thing as a player.

  // Sets the prompt style and returns the one before; the absent Player keeps none and
  // answers none.
  virtual PromptStyle SetPromptStyle(PromptStyle style);
  // The prompt style as it is; none on the absent Player.
  virtual PromptStyle CurrentPromptStyle() const;
  // Writes `bytes` followed by the prompt to the writer in one call and returns what the
  // writer returns. The absent Player, or one whose writer is gone, writes nothing and
  // answers 0 bytes and no error.
  virtual WriteResult Write(std::string_view bytes);
  // Whether the player's connection takes data of `package`; false on the absent Player.
  virtual bool WantsData(std::string_view package) const;
  // Holds `json` as data of `package` for the text being delivered to the player: it goes
  // out right after the player's next Write, so that it follows its text (a Room.Info after
  // the room's description). Char.Vitals is always sent with the health as that write's
  // prompt shows it, whatever `json` says. Nothing on the absent Player.
  virtual void SendData(std::string_view package, std::string_view json);
  // The player's account record; empty on the absent Player.
  virtual attr::Account AccountRecord() const;
  // Replaces the account record; does nothing on the absent Player.
  virtual void SetAccountRecord(const attr::Account& account);
};

}  // namespace has
