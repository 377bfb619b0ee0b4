#pragma once
// The account creation step: an account identifier, a password typed twice, a character name
// and a gender; then the new player is made, saved and shown the menu. An empty answer to any
// of the first four questions cancels back to the login prompt.
//
// Secrets: the identifier as typed is kept only as its file identifier, the password only as
// its salted digest; each line that held one is wiped as soon as it is hashed.

#include <memory>
#include <string>

#include "frontend/digest.h"

namespace frontend {

class frontend;

class account : public std::enable_shared_from_this<account> {
 public:
  explicit account(frontend& fe) : fe_(fe) {}
  ~account();

  void explainAccountDisplay();
  void newAccountDisplay();
  void newAccountProcess();
  void newPasswordDisplay();
  void newPasswordProcess();
  void confirmPasswordDisplay();
  void confirmPasswordProcess();
  void nameDisplay();
  void nameProcess();
  void genderDisplay();
  void genderProcess();
  // Finishes the creation: takes the account (unless it exists or is in use), makes the
  // player, writes its file and shows the menu.
  void write();

 private:
  void cancel();

  frontend& fe_;
  std::string account_;  // the file identifier
  PasswordDigest password_{};
  std::string salt_;
  std::string name_;
  std::string gender_;
};

// Starts an account creation with the explanation of account identifiers.
void NewAccount(frontend& fe);

}  // namespace frontend
