/*
 * Leads a connection from the account prompt through the password prompt to the menu, each display
 * function setting the process function that reads the next line. A refusal or a cancel starts
 * over with a new login object. Once the password matches, the account is taken before the player
 * is built, and the file is read again if a save replaced it in the meantime. The account and
 * player left in the front end are what its Close later releases.
 */
#include "frontend/login.h"

#include <string_view>

#include "attr/name.h"
#include "attr/player.h"
#include "frontend/account.h"
#include "frontend/digest.h"
#include "frontend/frontend.h"
#include "frontend/menu.h"
#include "playerfile/file.h"
#include "playerfile/records.h"
#include "recordjar/decode/decoder.h"
#include "text/unicode.h"

namespace frontend {
namespace {

// Used alike for a file that cannot be read and for a wrong password, so the wording does not tell
// the player which it was; the log does.
constexpr std::string_view incorrect = "Acount ID or password is incorrect.\n";

std::string red(std::string_view text) {
  return std::string("\033[31m").append(text).append("\033[0m");
}

}  // namespace

void NewLogin(frontend& fe) {
  auto step = std::make_shared<login>(fe);
  step->accountDisplay();
}

void login::accountDisplay() {
  message::Send(fe_.Buf(),
                "Enter your account ID or just press enter to create a new account, enter QUIT "
                "to leave the server:");
  fe_.nextFunc = [self = shared_from_this()] { self->accountProcess(); };
}

void login::accountProcess() {
  const std::string& input = fe_.Input();
  if (input.empty()) {
    NewAccount(fe_);
    return;
  }
  if (text::EqualAsciiUpper(input, "QUIT")) {
    // Closing sets the front end's error, so Parse does not put this step back and answers
    // ClosedError.
    fe_.Close();
    return;
  }
  account_ = FileIdentifier(input);
  passwordDisplay();
}

void login::passwordDisplay() {
  message::Send(fe_.Buf(), "Enter the password for your account ID or just press enter to cancel:");
  // Besides hiding the typing, this stops Parse from treating the line as a colour command, so a
  // password that looks like one still reaches passwordProcess.
  fe_.HideInput(true);
  fe_.nextFunc = [self = shared_from_this()] { self->passwordProcess(); };
}

void login::refuse(std::string_view message) {
  message::Send(fe_.Buf(), red(message));
  NewLogin(fe_);
}

void login::passwordProcess() {
  // Done before any branch, so that every way out of this step shows typing again. Parse has
  // trimmed the line, so one of spaces alone counts as empty and cancels.
  fe_.HideInput(false);
  if (fe_.Input().empty()) {
    message::Send(fe_.Buf(), "\033[33m", "Login cancelled.\n", "\033[0m");
    NewLogin(fe_);
    return;
  }
  const std::string path = playerfile::Path(account_);
  const playerfile::Contents file = playerfile::Read(path);
  if (!file.opened) {
    fe_.WipeInput();
    fe_.Log()("Error opening account: {}.kvz", account_);
    return refuse(incorrect);
  }
  if (!file.closed) {
    fe_.WipeInput();
    fe_.Log()("Error closing account: {}.kvz", account_);
    return refuse(incorrect);
  }
  recordjar::Jar jar = recordjar::Read(std::string_view(file.bytes), "description");
  // The first record is the account's, and the player is assembled from index 1, so fewer than two
  // records cannot make a player.
  if (jar.size() < 2) {
    fe_.WipeInput();
    fe_.Log()("Account file corrupted: {}.kvz", account_);
    return refuse("Sorry, there is a problem with your account, please contact the admins.\n");
  }
  const std::string salt = recordjar::decode::Bytes(jar.front().Value("SALT"));
  const std::string stored(text::TrimSpace(jar.front().Value("PASSWORD")));
  PasswordDigest digest = DigestOf(salt, fe_.Input());
  fe_.WipeInput();
  const bool match = SameText(Base64URL(digest), stored);
  Zero(digest);
  if (!match) {
    fe_.Log()("Password invalid for: {}.kvz", account_);
    return refuse(incorrect);
  }
  // Asked only after the password matched, so a wrong password never reveals that the account is
  // in use.
  if (!TakeAccount(account_)) {
    fe_.Log()("Account already logged in: {}.kvz", account_);
    return refuse(
        "Acount is already logged in. If your connection to the server was unceramoniously "
        "terminated you may need to wait a while for the account to automatically logout.\n");
  }
  // Set only once the account is taken: Close releases whatever is named here, and after a refused
  // take that would free another session's account.
  fe_.account = account_;
  // The session that held the account until now may have saved it since it was read (a player
  // logging back in while the old connection logs out), or may still be saving it (a death
  // whose save runs after the blow's locks are let go): what is played is the file once every
  // save under way has been written.
  playerfile::WaitForSaves(account_);
  if (playerfile::ReplacedSince(path, file)) {
    const playerfile::Contents current = playerfile::Read(path);
    jar = recordjar::Read(std::string_view(current.bytes), "description");
    if (!current.opened || !current.closed || jar.size() < 2) {
      // Given back by hand because the dialogue goes on: left taken, the account would refuse this
      // player's next try as already logged in.
      ReleaseAccount(account_);
      fe_.account.clear();
      fe_.Log()("Account file corrupted: {}.kvz", account_);
      return refuse("Sorry, there is a problem with your account, please contact the admins.\n");
    }
  }
  BuildPlayer(fe_, jar, account_);
  message::Send(fe_.Buf(), "\033[32m", "Welcome back ",
                attr::FindName(*fe_.player).NameText("Someone"), "!", "\033[0m");
  fe_.Log()("Account login: {}.kvz", account_);
  NewMenu(fe_);
}

void BuildPlayer(frontend& fe, const recordjar::Jar& jar, const std::string& account) {
  attr::Account accountRecord = attr::Account::Unmarshal(jar.front());
  // The file read is the one this account saves to, whatever a hand-edited record says.
  accountRecord.account = account;
  fe.ApplyColour(accountRecord);
  auto attribute = std::make_shared<attr::Player>(fe.Output(), has::promptBrief);
  attribute->SetAccountRecord(accountRecord);
  fe.player = playerfile::AssemblePlayer(jar, 1);
  fe.player->Add(attribute);
}

}  // namespace frontend
