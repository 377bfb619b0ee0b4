#pragma once
// frontend: one connection's dialogue before and around the game. It greets, leads through
// login or account creation and the menu, and once the player is in the game hands every line
// to the command engine. The connection sees only New, Parse and Close.
//
// A step of the dialogue is a display function, which sends a prompt into the buffer and sets
// nextFunc to its process function, and that process function, which reads the line and moves
// on. The steps are grouped in the step objects login, account, menu and game; each holds a
// reference to its front end, which owns it through nextFunc.
//
// Ownership: the front end owns its buffer (while the player is out of the game) and the
// player's Thing, which it frees when it closes. The writer is shared with the connection and
// with the player's Player attribute.
//
// Thread-safety: a front end belongs to its connection's task; Parse and Close are called only
// there. The set of accounts in use is process-wide and guarded by its own lock.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "attr/player.h"
#include "attr/thing.h"
#include "has/player.h"
#include "log/connection.h"
#include "message/buffer.h"

namespace frontend {

// What Parse answers once the front end is closed. Temporary: the connection still says
// goodbye before it closes.
struct Error {
  std::string_view text;
  bool temporary;
};
inline constexpr Error ClosedError{"frontend closed", true};

class frontend {
 public:
  // A front end writing to `output`, with a buffer that omits its leading line feed; the
  // greeting is sent by the first Parse (the connection sends an empty line itself).
  static std::unique_ptr<frontend> New(logging::Conn log, std::shared_ptr<has::Writer> output);
  ~frontend();
  frontend(const frontend&) = delete;
  frontend& operator=(const frontend&) = delete;

  // Runs one input line, trimmed, through the current step, then delivers the buffer with
  // the prompt; the line is wiped afterwards. Null while open, ClosedError once closed.
  const Error* Parse(std::string_view input);
  // Delivers what the steps have written into the buffer, with the prompt.
  void Flush();
  // Writes `bytes` and the magenta prompt to the output in one write; nothing once closed.
  has::WriteResult Write(std::string_view bytes);
  // How a Close left: with no player in the game, or with one who quit and was saved, or
  // whose save failed.
  enum class Left { outOfGame, saved, saveFailed };
  // Ends the dialogue: a player in the game quits (and is saved), the account is free to log
  // in again, and the player's Thing is freed. Closing twice does nothing (outOfGame).
  Left Close();

  // For the steps.
  // The buffer the steps write into; null while the player is in the game and once closed.
  message::Buffer* Buf() { return buf_.get(); }
  void AcquireBuffer();
  void ReleaseBuffer();
  const std::string& Input() const { return input_; }
  // Wipes the current line before it is used for anything else (a password).
  void WipeInput();
  // Asks the connection to hide what the player types while a password is asked for.
  void HideInput(bool hidden);
  // At login or account creation: a colour choice made on this connection before it goes
  // into `record`; otherwise the record's choice, if any, goes to the connection.
  void ApplyColour(attr::Account& record);
  const logging::Conn& Log() const { return log_; }
  const std::shared_ptr<has::Writer>& Output() const { return output_; }

  // The step that the next line runs.
  std::function<void()> nextFunc;
  // The player's Thing, once a login or an account creation has built it.
  attr::ThingPtr player;
  // The account's file identifier, once a login or account creation has succeeded.
  std::string account;

 private:
  frontend(logging::Conn log, std::shared_ptr<has::Writer> output);
  // The first step: the greeting, then the login.
  void greetingDisplay();
  // Runs `line` when it is /colour (or /color) and answers whether it was (colour.cpp).
  bool colourLine(std::string_view line);

  logging::Conn log_;
  std::shared_ptr<has::Writer> output_;
  message::BufferPtr buf_;
  std::string input_;
  const Error* err_ = nullptr;
  bool hidden_ = false;               // a password is being asked for
  std::optional<bool> colourChoice_;  // chosen with /colour on this connection
};

// The set of accounts in use, shared by every front end; each call holds its lock throughout.
// Takes `account` for a login: false when it is in use already.
bool TakeAccount(const std::string& account);
// Takes `account` for a new account: false when it is in use, or when `fileAbsent` (asked
// under the lock) does not say that no player file has the name.
bool TakeNewAccount(const std::string& account, const std::function<bool()>& fileAbsent);
// Gives `account` up; an empty identifier is harmless.
void ReleaseAccount(const std::string& account);

// Whether `name` is one or more of the ASCII letters a to z and A to Z, and nothing else.
bool verifyName(std::string_view name);

}  // namespace frontend
