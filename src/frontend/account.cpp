/*
 * Collects what a new player needs through a chain of prompts, then creates, saves and admits the
 * player. Each Display method sends a prompt and stores a closure in the front end's nextFunc; the
 * matching Process method reads the next line from Input and either repeats a question, cancels or
 * moves on. Those closures own the step object, so the answers in its fields last from one line to
 * the next. No account is claimed and no file is written before the final write, so cancelling
 * leaves nothing to undo.
 */
#include "frontend/account.h"

#include <chrono>
#include <string_view>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/gender.h"
#include "attr/health.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/player.h"
#include "config/config.h"
#include "frontend/frontend.h"
#include "frontend/login.h"
#include "frontend/menu.h"
#include "message/buffer.h"
#include "playerfile/file.h"
#include "playerfile/records.h"
#include "text/unicode.h"

namespace frontend {
namespace {

// Unused pieces stay empty views and add nothing. The views are read before the call returns, so
// temporaries such as a std::to_string result may be passed.
void sendRed(frontend& fe, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  message::Send(fe.Buf(), "\033[31m", a, b, c, "\033[0m");
}

}  // namespace

void NewAccount(frontend& fe) {
  // The step must be owned by a shared_ptr before its first prompt, because shared_from_this
  // throws otherwise. Once this local goes, the closure in nextFunc keeps it alive.
  auto step = std::make_shared<account>(fe);
  step->explainAccountDisplay();
}

account::~account() {
  // Runs however the creation ends, so the digest does not linger in freed memory after a cancel
  // either.
  Zero(password_);
}

void account::explainAccountDisplay() {
  message::Send(fe_.Buf(),
                "Your account ID can be anything you can remember: an email address, a book "
                "title, a film title, a quote. You can use upper and lower case characters, "
                "numbers and symbols. The only restriction is it has to be at least ",
                std::to_string(config::Login.AccountLength),
                " characters long.\n\nThis is NOT your character's name it is for your account "
                "ID for logging in only.\n");
  newAccountDisplay();
}

void account::cancel() {
  message::Send(fe_.Buf(), "\033[33m", "Account creation cancelled.\n", "\033[0m");
  NewLogin(fe_);
}

void account::newAccountDisplay() {
  message::Send(fe_.Buf(),
                "Enter text to use for your new account ID or just press enter to cancel:");
  fe_.nextFunc = [self = shared_from_this()] { self->newAccountProcess(); };
}

void account::newAccountProcess() {
  const std::string& input = fe_.Input();
  if (input.empty()) return cancel();
  if (static_cast<std::int64_t>(input.size()) < config::Login.AccountLength) {
    sendRed(fe_, "Account ID is too short. Needs to be ",
            std::to_string(config::Login.AccountLength), " characters or longer.\n");
    return newAccountDisplay();
  }
  // The digest is taken over the bytes as typed, so "My Book" and "my book" are two different
  // accounts. Whether the identifier is free is not asked until write.
  account_ = FileIdentifier(input);
  newPasswordDisplay();
}

void account::newPasswordDisplay() {
  message::Send(fe_.Buf(),
                "Enter a password to use for your account ID or just press enter to cancel:");
  fe_.HideInput(true);
  fe_.nextFunc = [self = shared_from_this()] { self->newPasswordProcess(); };
}

void account::newPasswordProcess() {
  // Comes before any return, so that cancelling or moving on never leaves the input hidden; a
  // repeated password prompt hides it again.
  fe_.HideInput(false);
  const std::string& input = fe_.Input();
  if (input.empty()) return cancel();
  if (static_cast<std::int64_t>(input.size()) < config::Login.PasswordLength) {
    fe_.WipeInput();
    sendRed(fe_, "Password is too short. Needs to be ",
            std::to_string(config::Login.PasswordLength), " characters or longer.\n");
    return newPasswordDisplay();
  }
  // A zero or negative setting gives an empty salt. Cast directly, -1 would become the largest
  // std::size_t and ask for a salt of that length.
  const std::int64_t length = config::Login.SaltLength;
  salt_ = Salt(length > 0 ? static_cast<std::size_t>(length) : 0);
  password_ = DigestOf(salt_, input);
  // Only after hashing, since `input` refers to the front end's own line and not to a copy.
  fe_.WipeInput();
  confirmPasswordDisplay();
}

void account::confirmPasswordDisplay() {
  message::Send(fe_.Buf(), "Enter your password again to confirm or just press enter to cancel:");
  fe_.HideInput(true);
  fe_.nextFunc = [self = shared_from_this()] { self->confirmPasswordProcess(); };
}

void account::confirmPasswordProcess() {
  fe_.HideInput(false);
  if (fe_.Input().empty()) return cancel();
  // Hashed with the salt made for the first entry; with a fresh one, even equal passwords would
  // give different digests.
  PasswordDigest again = DigestOf(salt_, fe_.Input());
  fe_.WipeInput();
  const bool same = SameDigest(again, password_);
  Zero(again);
  if (!same) {
    sendRed(fe_, "Passwords do not match, please try again.\n");
    // Goes back to the first entry, not the confirmation, so a typing slip there can be mended
    // too; salt_ and password_ are then both replaced.
    return newPasswordDisplay();
  }
  nameDisplay();
}

void account::nameDisplay() {
  message::Send(fe_.Buf(), "Enter a name for your character or just press enter to cancel:");
  fe_.nextFunc = [self = shared_from_this()] { self->nameProcess(); };
}

void account::nameProcess() {
  const std::string& input = fe_.Input();
  if (input.empty()) return cancel();
  // Counts bytes: "Al" is refused, "Bob" goes on to the letter check.
  if (input.size() <= 2) {
    sendRed(fe_, "The name '", input, "' is too short.\n");
    return nameDisplay();
  }
  if (!verifyName(input)) {
    sendRed(fe_,
            "A character's name must only contain the upper or lower cased letters 'a' through "
            "'z'. Using other letters, such as those with accents, will make it harder for other "
            "players to interact with you if they cannot type your character's name. \n");
    return nameDisplay();
  }
  name_ = input;
  genderDisplay();
}

void account::genderDisplay() {
  message::Send(fe_.Buf(), "Would you like ", name_, " to be male or female?");
  fe_.nextFunc = [self = shared_from_this()] { self->genderProcess(); };
}

void account::genderProcess() {
  const std::string answer = text::Upper(fe_.Input());
  // An empty line does not cancel here: nothing is sent and nextFunc is left as it is.
  if (answer.empty()) return;
  // The answer is already in upper case, so "m", "Male" and "MALE" all store "MALE".
  if (answer == "M" || answer == "MALE") {
    gender_ = "MALE";
  } else if (answer == "F" || answer == "FEMALE") {
    gender_ = "FEMALE";
  } else {
    sendRed(fe_, "Please specify male or female.\n");
    return genderDisplay();
  }
  write();
}

void account::write() {
  // Whether the file exists and whether another connection holds the identifier are asked
  // under one hold of the lock of the accounts in use, so that two creations of one account
  // cannot both succeed and no login can come between.
  if (!TakeNewAccount(account_, [this] { return playerfile::Absent(account_); })) {
    sendRed(fe_, "The account ID you used is not available.\n");
    NewLogin(fe_);
    return;
  }
  // Set only once the claim has succeeded; a refused creation leaves this field untouched.
  fe_.account = account_;

  attr::Account record;
  record.account = account_;
  record.password = Base64URL(password_);
  record.salt = salt_;
  record.created = std::chrono::system_clock::now();
  // A /colour choice made earlier on this connection goes into the record here, so it must come
  // before SetAccountRecord. Without one the new record's colour stays unset.
  fe_.ApplyColour(record);
  auto attribute = std::make_shared<attr::Player>(fe_.Output(), has::promptBrief);
  attribute->SetAccountRecord(record);
  fe_.Log()("New account created: {}.kvz", account_);

  fe_.player = attr::Thing::New(
      {attr::NewName(name_), attr::NewAlias({name_, "PLAYER"}), attr::NewGender(gender_),
       attr::NewDescription("This is an adventurer, just like you!"), attr::NewInventory(),
       attr::NewHealth(), attr::NewPlayerBody(), attribute});

  // The new player is in no location yet: its file is written at once, and the message goes
  // straight to the player.
  const bool saved = playerfile::Write(playerfile::RecordsOf(*fe_.player));
  message::BufferPtr told = message::AcquireBuffer();
  told->OmitLF(true);
  if (saved) {
    told->SendGood(playerfile::savedText);
  } else {
    told->SendBad(playerfile::saveFailedText);
  }
  told->Deliver(*attribute);
  message::ReleaseBuffer(std::move(told));

  message::Send(fe_.Buf(), "\033[32m", "\nWelcome ",
                attr::FindName(*fe_.player).NameText("Someone"), "!", "\033[0m");
  NewMenu(fe_);
}

}  // namespace frontend
