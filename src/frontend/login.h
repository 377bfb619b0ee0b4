#pragma once
// The login step: the account identifier, the password checked against the player file, the
// refusal of an account already playing, and the player's Thing rebuilt from its file. An
// empty identifier leads to account creation, QUIT to leaving.
//
// Secrets: the identifier as typed is never kept or logged, only its file identifier; the
// password is hashed straight from the input line, which is wiped at once.

#include <memory>
#include <string>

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

// Builds the player of `account` from its file's records `jar` (at least two) into fe.player,
// writing to the front end's output.
void BuildPlayer(frontend& fe, const recordjar::Jar& jar, const std::string& account);

}  // namespace frontend
