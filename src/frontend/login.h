#pragma once
// The login step: the account identifier, the password checked against the player file, the
// refusal of an account already playing, and the player's Thing rebuilt from its file. An
// empty identifier leads to account creation, QUIT to leaving.
//
// Secrets: the identifier as typed is never kept or logged, only its file identifier; the
// password is hashed straight from the input line, which is wiped at once.

#include <memory>
#include <string>

#include "attr/thing.h"
#include "recordjar/recordjar.h"

namespace frontend {

class frontend;

class login : public std::enable_shared_from_this<login> {
 public:
  explicit login(frontend& fe) : fe_(fe) {}

  void accountDisplay();
  void accountProcess();
  void passwordDisplay();
  void passwordProcess();

 private:
  // Tells the player, logs with the connection's prefix, and starts over.
  void refuse(std::string_view message);

  frontend& fe_;
  std::string account_;  // the file identifier being tried
};

// Starts a login at its first prompt.
void NewLogin(frontend& fe);

// The player's Thing from the records of a player file after its account record (the player
// first, then what it carries), each carried Thing a new unique copy, with the defaults older
// files lack added: the PLAYER alias, health and a body. References that name no record, and
// any that would put a Thing in two places, inside itself or deeper than a file may nest, are
// skipped and logged. Null when there is no record.
attr::ThingPtr assemblePlayer(const recordjar::Jar& records, std::size_t first = 0);

// The largest player file read; a file beyond it is treated as damaged.
inline constexpr std::size_t maxPlayerFileBytes = 8 * 1024 * 1024;

}  // namespace frontend
