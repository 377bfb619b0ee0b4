// Whole dialogues through the front end, as a connection drives them: the exact bytes the
// player receives, from the greeting through login, account creation, the menu and the game.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/gender.h"
#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "attr/wearable.h"
#include "cmd/handler.h"
#include "cmd/handler_testing.h"
#include "cmd/handlers/save.h"
#include "frontend/fixture.h"
#include "harness/world.h"
#include "has/gender.h"
#include "playerfile/file.h"
#include "recordjar/decode/decoder.h"
#include "stats/players.h"
#include "support/timed_fakes.h"
#include "text/fold.h"

namespace frontend {
namespace {

using namespace fixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr std::string_view explanation =
    "Your account ID can be anything you can remember: an email address, a book title, a film "
    "title, a quote. You can use upper and lower case characters, numbers and symbols. The only "
    "restriction is it has to be at least 10 characters long.\n\nThis is NOT your character's "
    "name it is for your account ID for logging in only.\n";
constexpr std::string_view newAccountPrompt =
    "Enter text to use for your new account ID or just press enter to cancel:";
constexpr std::string_view newPasswordPrompt =
    "Enter a password to use for your account ID or just press enter to cancel:";
constexpr std::string_view confirmPrompt =
    "Enter your password again to confirm or just press enter to cancel:";
constexpr std::string_view namePrompt =
    "Enter a name for your character or just press enter to cancel:";
// The space before the final newline belongs to the expected text, since the comparisons here are
// byte for byte.
constexpr std::string_view lettersOnly =
    "A character's name must only contain the upper or lower cased letters 'a' through 'z'. "
    "Using other letters, such as those with accents, will make it harder for other players to "
    "interact with you if they cannot type your character's name. \n";

// What Bob reads on entering the village green with Alice there, and what Alice reads.
constexpr std::string_view entered =
    "\033[36mThe village green\033[0m\nGrass.\n\n\033[32mYou see Alice here.\n\n\033[36mYou can "
    "see no immediate exits from here.\n\033[35mH:\033[32m30\033[35m>";
constexpr std::string_view poofSeen =
    "\n\033[32mThere is a cloud of smoke from which Bob emerges coughing and "
    "spluttering.\n\033[35m>";
// What Bob reads on QUIT (his prompt is gone by then), then the menu; what Alice reads.
const std::string quitRead =
    "\033[32mYou have been saved.\n\033[32mYou leave this world behind.\n\033[35m" +
    Shown({menuText});
constexpr std::string_view fadeSeen =
    "\n\033[33mBob gives a strangled cry of 'Bye Bye', slowly fades away and is gone.\n\033[35m>";

// Both values pass the ten-character minimum of account creation, with 13 and 15 characters, so
// tests that use them get past those two questions.
const std::string id = "my account id";
const std::string password = "secret password";

// A player counts as in the game when two things hold together: it has a location, and the list of
// players knows it. A false result therefore means that at least one of them is missing.
bool inGame(const attr::ThingPtr& player) {
  return attr::FindLocate(*player).Where() != nullptr && stats::Find(player);
}

// A Health whose regeneration never ticks, so that entering and quitting change no points.
void setHealth(attr::Thing& player, std::int64_t current) {
  // The old Health goes first, so that the new one replaces it instead of being added next to it.
  if (auto old = player.FindAttrRef<has::Health>()) player.Remove({old->Base()});
  // Each reading of this clock gives the same instant, one hour after the epoch, so no time ever
  // passes between two readings.
  const auto frozen = [] { return std::chrono::system_clock::time_point(std::chrono::hours(1)); };
  player.Add(attr::NewHealth(current, 30, 2, std::chrono::seconds(10), frozen));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SessionTest : public FrontendTest {};

TEST_F(SessionTest, FirstParseSendsTheGreetingAsOneMessageThenTheAccountPrompt) {
  for (const std::string greeting : {"Hello there.", "Welcome\n\nto the test.\n"}) {
    config::Server.Greeting = greeting;
    // Built directly because Connect() hands back a connection that already has the greeting
    // behind it: the first line said there is taken as an answer to the account prompt.
    Connection c(1);
    EXPECT_EQ(c.Say(""), Shown({greeting, accountPrompt})) << greeting;
  }
}

TEST_F(SessionTest, LinesAreTrimmedAndWipedAfterTheStep) {
  auto c = Connect();
  // Spaces alone are an empty answer: a new account.
  EXPECT_EQ(c->Say("   "), Shown({explanation, newAccountPrompt}));
  // The whole storage of the line, not just its length, is overwritten.
  const std::string& input = c->fe->Input();
  // Clearing a string sets its size to zero but can leave the old characters in its buffer, so the
  // search runs over capacity() instead of size(). The captured reference shows the front end's
  // own buffer as the latest step left it, so one lambda serves both checks.
  const auto wiped = [&input](std::string_view secret) {
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(std::string_view(input.data(), input.capacity()).find(secret),
              std::string_view::npos);
  };
  c->Say("  " + id + "\t");
  wiped("account");
  c->Say(" " + password + " ");
  wiped("secret");
  // The first password was typed with spaces around it and is confirmed here without them, so this
  // dialogue gets through only if passwords are trimmed as well.
  c->SayAll({password, "Bob", "m"});
  EXPECT_TRUE(std::filesystem::exists(FileOf(id))) << "the identifier is taken trimmed";
  // The account stays in use until this connection closes, and a login before that would be
  // refused.
  c->fe->Close();
  Login(id, password);
}

TEST_F(SessionTest, QuitAtTheAccountPromptClosesForGood) {
  for (const std::string_view quit : {"quit", "Quit", "QUIT", " QUIT "}) {
    auto c = Connect();
    // Parse is called directly to get at its result, and the address is compared: it must be the
    // ClosedError object itself, not an error with the same text.
    EXPECT_EQ(c->fe->Parse(quit), &ClosedError) << quit;
    EXPECT_EQ(c->out->Take(), "") << quit;

    bool ran = false;
    // Planting a step after the close gives the next Parse something to run. If the front end
    // merely repeated its error but still ran steps, ran would become true.
    c->fe->nextFunc = [&ran] { ran = true; };
    EXPECT_EQ(c->fe->Parse("1"), &ClosedError);
    EXPECT_FALSE(ran) << "a closed front end runs no step";
    EXPECT_EQ(c->fe->Write("late").written, 0u);
    EXPECT_EQ(c->out->Take(), "");
    EXPECT_EQ(c->out->Writes(), 1u) << "only the greeting was written";
  }
  EXPECT_EQ(ClosedError.text, "frontend closed");
  EXPECT_TRUE(ClosedError.temporary);
}

TEST_F(SessionTest, LoginAnswers) {
  // Creation leaves the new player logged in. Closing here frees the account, so the cases below
  // meet a file on disk and nobody using it.
  Create(id, password, "Bob")->fe->Close();
  const std::string file = FileIdentifier(id);
  struct answer {
    std::string id;
    std::string password;
    std::string shown;
    std::string logged;  // after the connection's prefix; empty for nothing
  };
  // The player reads the same text for an unknown account ID and for a wrong password; the two
  // differ only in the log message.
  const std::string refused = Shown({red(incorrect), accountPrompt});
  // Changing the case of the ID leads to another file name, so "My Account ID" is an unknown
  // account. "QUIT" closes the front end at the account prompt, but here it is tried as a password
  // and refused like any other wrong one.
  for (const answer& a : {
           answer{id, "", Shown({yellow("Login cancelled.\n"), accountPrompt}), ""},
           answer{"no such account", password, refused,
                  "Error opening account: " + FileIdentifier("no such account") + ".kvz"},
           answer{"My Account ID", password, refused,
                  "Error opening account: " + FileIdentifier("My Account ID") + ".kvz"},
           answer{id, "wrong password", refused, "Password invalid for: " + file + ".kvz"},
           answer{id, "QUIT", refused, "Password invalid for: " + file + ".kvz"},
           answer{id, password, Shown({green("Welcome back Bob!"), menuText}),
                  "Account login: " + file + ".kvz"},
       }) {
    auto c = Connect();
    // Dropping what was logged up to now lets the check below demand exactly one message, or none
    // for a cancelled login.
    log.Clear();
    EXPECT_EQ(c->Say(a.id), Shown({passwordPrompt})) << a.id;
    EXPECT_EQ(c->Say(a.password), a.shown) << a.id << " / " << a.password;
    const std::string prefix = c->fe->Log().Prefix();
    if (a.logged.empty()) {
      EXPECT_THAT(log.Messages(), IsEmpty());
    } else {
      EXPECT_THAT(log.Messages(), ElementsAre(prefix + a.logged));
    }
    // Refused or cancelled, the dialogue starts over.
    if (a.password != password) {
      EXPECT_EQ(c->Say(id), Shown({passwordPrompt}));
    }
  }
}

TEST_F(SessionTest, AFileWithOnlyTheAccountRecordIsAProblem) {
  Create(id, password, "Bob")->fe->Close();
  const std::string bytes = ReadFile(FileOf(id));
  // Keeps the bytes before the first "%%", which ends the account record. The password can still
  // be checked against that record, so the login gets past it and fails on the absent player
  // record.
  dir.Write("players/" + FileOf(id).filename().string(), bytes.substr(0, bytes.find("%%")));
  auto c = Connect();
  c->Say(id);
  EXPECT_EQ(c->Say(password),
            Shown({red("Sorry, there is a problem with your account, please contact the admins.\n"),
                   accountPrompt}));
  EXPECT_LOG(log, c->fe->Log().Prefix() + "Account file corrupted: " + FileIdentifier(id) + ".kvz");
}

TEST_F(SessionTest, AnAccountInUseIsRefusedAndThePlayerInTheGameIsLeftAlone) {
  auto first = Create(id, password, "Bob");
  EXPECT_EQ(first->Say("1"), entered);
  // Reading Alice's output also empties it, so the later check for "" covers just what the refused
  // login might have caused.
  EXPECT_EQ(AliceSaw(), poofSeen);

  auto second = Connect();
  second->Say(id);
  EXPECT_EQ(second->Say(password),
            Shown({red("Acount is already logged in. If your connection to the server was "
                       "unceramoniously terminated you may need to wait a while for the account "
                       "to automatically logout.\n"),
                   accountPrompt}));
  EXPECT_LOG(log, second->fe->Log().Prefix() + "Account already logged in: " + FileIdentifier(id) +
                      ".kvz");
  EXPECT_EQ(second->fe->player, nullptr);
  EXPECT_TRUE(inGame(first->fe->player));
  EXPECT_EQ(first->out->Take(), "");
  EXPECT_EQ(AliceSaw(), "");
  // A normal answer to a command shows that the first connection still works, beyond its player
  // merely being in place.
  EXPECT_EQ(first->Say("/prompt"),
            "\033[33mPrompt is currently set to short.\n\033[35mH:\033[32m30\033[35m>");

  // Once the first connection has gone, the account is free again.
  first->fe->Close();
  EXPECT_EQ(AliceSaw(), fadeSeen);
  // The refusal put the second connection back at the account prompt, so it can try again without
  // reconnecting.
  second->Say(id);
  EXPECT_EQ(second->Say(password), Shown({green("Welcome back Bob!"), menuText}));
}

TEST_F(SessionTest, ClosingInTheGameQuitsAndSavesBeforeTheAccountIsFree) {
  auto c = Create(id, password, "Bob");
  c->Say("1");
  AliceSaw();
  const attr::ThingPtr bob = c->fe->player;
  world.Place(attr::Thing::New({attr::NewName("a lamp"), attr::NewAlias({"LAMP"})}), bob);

  // The real handler has to be fetched before ScopedHandler puts the watching one in its place;
  // fetched afterwards, it would be the watcher, which would then call itself.
  const std::shared_ptr<cmd::handler> quit = cmd::SharedHandler("QUIT");
  ASSERT_NE(quit, nullptr);
  int rounds = 0;
  int heldRounds = 0;
  // Stands in for QUIT and probes the account on each run. Failing to take it means the closing
  // connection still holds it. Succeeding would mean it was freed too early, and it is then given
  // back so that the probe changes nothing. The real handler runs last, so the player does quit.
  const harness::ScopedHandler watch({"QUIT"}, [&](cmd::state& s) {
    ++rounds;
    if (!TakeAccount(FileIdentifier(id))) {
      ++heldRounds;
    } else {
      ReleaseAccount(FileIdentifier(id));
    }
    quit->process(s);
  });
  c->fe->Close();
  // Without this check the next one would pass as 0 == 0 if QUIT were never run. Comparing the two
  // counters avoids relying on how many times the handler runs for one command.
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(heldRounds, rounds) << "the account stayed taken while the player quit";
  EXPECT_EQ(AliceSaw(), fadeSeen);
  EXPECT_FALSE(stats::Find(bob));
  // The test still holds a pointer to Bob, so the object exists; what is checked is that closing
  // marked the Thing itself as freed.
  EXPECT_TRUE(bob->Freed());
  EXPECT_THAT(ReadFile(FileOf(id)), HasSubstr("Name: a lamp"));
  EXPECT_EQ(c->fe->Parse("look"), &ClosedError);

  auto again = Login(id, password);
  ASSERT_NE(again->fe->player, nullptr);
  EXPECT_THAT(attr::FindInventory(*again->fe->player).Contents(), Not(IsEmpty()));
}

// The steps are one dialogue on one connection, so their order matters: each line answers the
// prompt that ends the step before it. Adding or moving a step changes which question the later
// lines answer.
TEST_F(SessionTest, AccountCreationRefusalsAndTheirPrompts) {
  auto c = Connect();
  struct step {
    std::string line;
    std::string shown;
  };
  // The lengths sit on the limits: nine characters are refused and ten accepted for ID and
  // password, while a name of two letters fails and "Bob" with three passes. "abcdefghiJ" differs
  // from the first password by case alone, and a mismatch goes back to choosing a password, not to
  // confirming it. An empty answer to the gender question repeats the prompt instead of
  // cancelling. After "m" the save message comes before the welcome.
  for (const step& s : {
           step{"", Shown({explanation, newAccountPrompt})},
           step{"123456789", Shown({red("Account ID is too short. Needs to be 10 characters or "
                                        "longer.\n"),
                                    newAccountPrompt})},
           step{"1234567890", Shown({newPasswordPrompt})},
           step{"abcdefghi", Shown({red("Password is too short. Needs to be 10 characters or "
                                        "longer.\n"),
                                    newPasswordPrompt})},
           step{"abcdefghij", Shown({confirmPrompt})},
           step{"abcdefghiJ",
                Shown({red("Passwords do not match, please try again.\n"), newPasswordPrompt})},
           step{"0123456789", Shown({confirmPrompt})},
           step{"0123456789", Shown({namePrompt})},
           step{"Al", Shown({red("The name 'Al' is too short.\n"), namePrompt})},
           step{"J", Shown({red("The name 'J' is too short.\n"), namePrompt})},
           step{"Zoë", Shown({red(lettersOnly), namePrompt})},
           step{"Bob2", Shown({red(lettersOnly), namePrompt})},
           step{"Bob", Shown({"Would you like Bob to be male or female?"})},
           step{"man", Shown({red("Please specify male or female.\n"),
                              "Would you like Bob to be male or female?"})},
           step{"", std::string(prompt)},
           step{"m", "\033[32mYou have been saved.\n" + std::string(prompt) +
                         Shown({"\033[32m\nWelcome Bob!\033[0m", menuText})},
       }) {
    EXPECT_EQ(c->Say(s.line), s.shown) << s.line;
  }
  EXPECT_LOG(
      log, c->fe->Log().Prefix() + "New account created: " + FileIdentifier("1234567890") + ".kvz");
  // The second password counts.
  c->fe->Close();
  // "abcdefghij" was dropped after the failed confirmation; the password stored is the one that
  // was entered twice.
  Login("1234567890", "0123456789");
}

TEST_F(SessionTest, AnEmptyAnswerCancelsAccountCreation) {
  const std::string cancelled = Shown({yellow("Account creation cancelled.\n"), accountPrompt});
  // Each row gets one question further before the empty line: new ID, password, confirmation,
  // name. The gender question has no row, because an empty answer does not cancel there.
  const std::vector<std::vector<std::string>> dialogues = {
      {""},
      {id, ""},
      {id, password, ""},
      {id, password, password, ""},
  };
  for (const std::vector<std::string>& answers : dialogues) {
    auto c = Connect();
    c->Say("");
    std::string shown;
    // Each pass overwrites shown, so what remains is the reply to the last, empty answer.
    for (const std::string& line : answers) shown = c->Say(line);
    EXPECT_EQ(shown, cancelled) << answers.size();
    // Back at the login.
    EXPECT_EQ(c->Say(id), Shown({passwordPrompt}));
  }
  // Checked once after all four dialogues: none of them may leave a file behind, however far it
  // got.
  EXPECT_TRUE(std::filesystem::is_empty(players));
}

TEST_F(SessionTest, GenderAnswersAndTheNameAsTyped) {
  struct answer {
    std::string id, name, gender, saved;
  };
  for (const answer& a : {
           answer{"first account", "bob", "m", "MALE"},
           answer{"second account", "BOB", "MALE", "MALE"},
           answer{"third account", "Eve", "Female", "FEMALE"},
           answer{"fourth account", "eVE", "f", "FEMALE"},
       }) {
    Create(a.id, password, a.name, a.gender)->fe->Close();
    const recordjar::Jar jar = JarOf(a.id);
    // Record 0 is the account and record 1 the player. The size is asserted first because the next
    // lines index record 1.
    ASSERT_EQ(jar.size(), 2u) << a.id;
    EXPECT_EQ(jar[1].Value("GENDER"), a.saved) << a.id;
    EXPECT_EQ(jar[1].Value("NAME"), a.name) << a.id;
  }
}

TEST_F(SessionTest, AnIdentifierCanBeCreatedOnlyOnceButCaseMatters) {
  Create(id, password, "Bob")->fe->Close();
  const std::string before = ReadFile(FileOf(id));

  auto c = Connect();
  c->SayAll({"", id, "other password", "other password", "Eve"});
  // The clash is reported after the last answer, not when the ID is entered, so the whole dialogue
  // has to be gone through to see it.
  EXPECT_EQ(c->Say("f"),
            Shown({red("The account ID you used is not available.\n"), accountPrompt}));
  EXPECT_EQ(c->fe->player, nullptr);
  EXPECT_EQ(ReadFile(FileOf(id)), before);

  // Nor while the account is logged in and its file is missing.
  auto bob = Login(id, password);
  // With the file gone, the account being in use is the remaining reason to refuse. The check
  // after the dialogue makes sure that the refused attempt did not create the file anew.
  std::filesystem::remove(FileOf(id));
  c->SayAll({"", id, "other password", "other password", "Eve"});
  EXPECT_EQ(c->Say("f"),
            Shown({red("The account ID you used is not available.\n"), accountPrompt}));
  EXPECT_FALSE(std::filesystem::exists(FileOf(id)));
  bob->fe->Close();

  Create("My Account ID", password, "Eve")->fe->Close();
  EXPECT_TRUE(std::filesystem::exists(FileOf("My Account ID")));
  EXPECT_NE(FileOf("My Account ID"), FileOf(id));
}

TEST_F(SessionTest, SaltsAndDigestsOfNewAccounts) {
  struct account {
    std::string id;
    std::int64_t saltLength;
  };
  std::vector<std::string> salts;
  std::vector<std::string> digests;
  for (const account& a : {account{"first account", 32}, account{"second account", 32},
                           account{"third account", 200}}) {
    // Set before Create, because the salt is made during account creation. The first two accounts
    // share a length, so their salts can differ only in content.
    config::Login.SaltLength = a.saltLength;
    Create(a.id, password, "Bob")->fe->Close();
    const recordjar::Jar jar = JarOf(a.id);
    ASSERT_FALSE(jar.empty());
    const std::string salt = recordjar::decode::Bytes(jar[0].Value("SALT"));
    EXPECT_EQ(salt.size(), static_cast<std::size_t>(a.saltLength)) << a.id;
    for (const char c : salt) {
      const auto byte = static_cast<unsigned char>(c);
      // Allowed are 0x21 to 0x3f and 0x60 to 0x7e, which leaves out the space, '@' and the upper
      // case letters: 'a' (0x61) passes, 'A' (0x41) does not.
      EXPECT_TRUE(byte > 0x20 && byte < 0x7f && (byte < 0x40 || byte > 0x5f))
          << a.id << ": " << static_cast<int>(byte);
    }
    const std::string digest(jar[0].Value("PASSWORD"));
    EXPECT_EQ(digest.size(), 88u) << a.id;
    // The digest is worked out again from the salt as decoded from the file, so a salt damaged on
    // its way to disk would show up here as well.
    EXPECT_EQ(digest, Base64URL(DigestOf(salt, password))) << a.id;
    salts.push_back(salt);
    digests.push_back(digest);
    // The account logs in with the salt as read back from the file.
    Login(a.id, password)->fe->Close();
  }
  EXPECT_NE(salts[0], salts[1]);
  EXPECT_NE(digests[0], digests[1]) << "one password, two salts";
}

// Salts are random: every character one may hold, and the layouts a file could misread,
// must come back from the file as written.
TEST_F(SessionTest, EverySaltCharacterSurvivesThePlayerFile) {
  // Collects the same two ranges that the previous test allows in a salt, 31 characters from each,
  // 62 in all.
  std::string alphabet;
  for (int c = 0x21; c < 0x7f; ++c) {
    if (c < 0x40 || c > 0x5f) alphabet += static_cast<char>(c);
  }
  int n = 0;
  // The variants put "//" or the record separator "%%" at the start, a colon at the end, or a run
  // of 100 tildes in front, which makes the last salt 162 characters long.
  for (const std::string& salt : {alphabet, "//" + alphabet, "%%" + alphabet, alphabet + ":",
                                  std::string(100, '~') + alphabet}) {
    const std::string account = "salt account " + std::to_string(++n);
    // Creating an account through the dialogue would pick a random salt. Building the record by
    // hand fixes the salt, and the digest is made from that same salt so that the login at the end
    // of the loop can succeed.
    attr::Account record{
        FileIdentifier(account), Base64URL(DigestOf(salt, password)), salt, {}, {}};
    const attr::ThingPtr bob = attr::Thing::New({attr::NewName("Bob")});
    const recordjar::Jar jar{record.Marshal(), bob->Marshal()};
    // The jar already holds Bob's marshalled record, so the Thing itself is no longer needed.
    bob->Free();
    ASSERT_TRUE(playerfile::Write(jar));
    EXPECT_EQ(recordjar::decode::Bytes(JarOf(account).front().Value("SALT")), salt);
    Login(account, password);
  }
}

TEST_F(SessionTest, TheIdentifierAndPasswordAsTypedAreNeverLoggedOrWritten) {
  const std::string secretID = "Secret Identifier 42";
  const std::string secretPassword = "Hidden Password 42";
  Create(secretID, secretPassword, "Bob")->fe->Close();
  auto c = Connect();
  // After the creation above, this goes through a refused login, a successful one, entering the
  // game, saving and quitting, so the checks below cover what each of these logs and writes.
  c->SayAll({secretID, "wrong password", secretID, secretPassword, "1", "save", "quit"});
  c->fe->Close();
  for (const std::string& line : log.Messages()) {
    EXPECT_THAT(line, Not(HasSubstr(secretID)));
    EXPECT_THAT(line, Not(HasSubstr(secretPassword)));
  }
  // Searches everything under the test directory, not just the player files, so a copy left
  // elsewhere in it would be found too.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = ReadFile(entry.path());
    EXPECT_THAT(bytes, Not(HasSubstr(secretID))) << entry.path();
    EXPECT_THAT(bytes, Not(HasSubstr(secretPassword))) << entry.path();
  }
}

TEST_F(SessionTest, MenuAnswersAndBackAfterQuit) {
  auto c = Create(id, password, "Bob");
  const attr::ThingPtr bob = c->fe->player;
  const std::string invalid = Shown({red("Invalid option selected.")});
  EXPECT_EQ(c->Say(""), prompt);
  EXPECT_EQ(c->Say("2"), invalid);
  // The answer is compared as text, not as a number: "01" is invalid, while " 1 " below works
  // because lines are trimmed.
  EXPECT_EQ(c->Say("01"), invalid);
  EXPECT_FALSE(inGame(bob));
  EXPECT_EQ(c->Say(" 1 "), entered);
  EXPECT_EQ(AliceSaw(), poofSeen);
  EXPECT_TRUE(inGame(bob));

  EXPECT_EQ(c->Say("quit"), quitRead);
  EXPECT_EQ(AliceSaw(), fadeSeen);
  EXPECT_FALSE(inGame(bob));
  EXPECT_EQ(c->Say("1"), entered) << "the same character again";
  // Quitting goes back to the menu with the same Thing, not with a copy read from the file, so a
  // pointer taken before stays valid for the next entry.
  EXPECT_EQ(c->fe->player, bob);
  EXPECT_TRUE(inGame(bob));
  c->Say("quit");

  // Option 0 ends the connection: Parse returns ClosedError, nothing more is written and the
  // player is let go. The login that follows needs the account to be free again.
  EXPECT_EQ(c->fe->Parse("0"), &ClosedError);
  EXPECT_EQ(c->out->Take(), "");
  EXPECT_EQ(c->fe->player, nullptr);
  Login(id, password);
}

TEST_F(SessionTest, APlayerWithNoHealthLeftEntersWithOnePoint) {
  auto c = Create(id, password, "Bob");
  setHealth(*c->fe->player, 0);
  const std::string shown = c->Say("1");
  // A single point is shown in colour 31, where 25 and 30 points use 32 in the other tests, and a
  // hard space stands in front of the lone digit.
  EXPECT_THAT(
      shown, testing::EndsWith("\033[35mH:\033[31m" + std::string(text::hardSpace) + "1\033[35m>"));
  EXPECT_EQ(attr::FindHealth(*c->fe->player).State().current, 1);
}

TEST_F(SessionTest, AResetKeptOutOfPlayResumesOnTheNextEntryWithTheTimeLeft) {
  // Declared first so that it is in place before anything is scheduled; time moves for it through
  // Advance, so the delays below are exact.
  attr::timed_fakes::FakeQueue queue;
  auto c = Create(id, password, "Bob");
  c->Say("1");
  // A spawning template the player keeps out of play, its own return pending.
  const attr::ThingPtr scroll =
      attr::Thing::New({attr::NewName("a scroll"), attr::NewReset(10min, 0s, true, false)});
  {
    has::Inventory& carried = attr::FindInventory(*c->fe->player);
    // Bob stands on the green, so the lock held while his inventory changes is that of the green's
    // inventory. The enclosing block releases it before the reset is scheduled.
    const attr::HeldLocks lock(harness::World::InventoryOf(green_));
    // Add without a following Enable leaves the scroll among the disabled Things, which is where
    // resumed() looks for it.
    carried.Add(scroll);
    attr::FindLocate(*scroll).SetOrigin(&carried);
  }
  attr::FindReset(*scroll).Schedule();
  // Four of the ten minutes pass, and with no jitter exactly six are left. That is the DUE_IN→6M
  // in the file and the delay expected after each new entry.
  queue.Advance(4min);

  c->Say("quit");
  EXPECT_THAT(queue.Live(), IsEmpty()) << "suspended while the player is away";
  const recordjar::Jar jar = JarOf(id);
  // The account, Bob and the scroll: a Thing kept out of play gets a record too.
  ASSERT_EQ(jar.size(), 3u);
  EXPECT_EQ(jar[2].Value("RESET"), "AFTER→10M DUE_IN→6M JITTER→0S SPAWN→TRUE WAIT→FALSE");

  // Expects one pending call, made for this player with six minutes to go. The UID is taken from
  // the Thing now in the inventory instead of being remembered, because after a login from the
  // file the scroll is a new Thing.
  const auto resumed = [&queue](const attr::ThingPtr& player) {
    const std::vector<attr::timed_fakes::Call> live = queue.Live();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].actor, player);
    EXPECT_EQ(live[0].delay, 6min);
    const std::vector<attr::ThingPtr> kept = attr::FindInventory(*player).Disabled();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(live[0].input, "$RESET " + kept[0]->UID());
  };
  c->Say("1");
  resumed(c->fe->player);
  c->Say("quit");
  c->fe->Close();
  EXPECT_THAT(queue.Live(), IsEmpty());

  // Read back from the file, it continues from there too.
  auto again = Login(id, password);
  // Loading the player does not start the countdown; entering the game does.
  EXPECT_THAT(queue.Live(), IsEmpty());
  again->Say("1");
  resumed(again->fe->player);
}

// A summary of a player and everything it carries, for comparing a player with its copy
// read back: names, aliases (without the UID alias, which every copy has its own),
// qualifiers, gender, descriptions, health and where each Thing is. The order within an
// inventory is not kept by a file.
std::string summary(const attr::Thing& t, std::size_t depth = 0) {
  std::string s = attr::FindName(t).NameText("?") + " [";
  for (const std::string& alias : attr::FindAlias(t).Aliases()) {
    if (!alias.starts_with("#UID-")) s += alias + " ";
  }
  for (const std::string& qualifier : attr::FindAlias(t).Qualifiers()) s += "+" + qualifier + " ";
  s += "]";
  if (const auto gender = t.FindAttrRef<has::Gender>()) s += " " + gender->GenderText();
  for (const has::Description* d : attr::FindAllDescription(t))
    s += " '" + d->DescriptionText() + "'";
  if (attr::FindHealth(t).Found()) s += " " + attr::FindHealth(t).Marshal().value;
  const has::Inventory& inventory = attr::FindInventory(t);
  // A Thing without an inventory ends here without braces, while an empty container adds " { |
  // out: }", so the two stay distinguishable. The depth limit stops the recursion should Things be
  // nested deeper than allowed.
  if (!inventory.Found() || depth > attr::maxNesting) return s;
  // Things in play and out of play are listed apart, so one that changed sides changes the
  // summary. The sack below ends in "{ a coin ... | out: a gem ... }".
  for (const auto& [label, list] :
       {std::pair{" {", inventory.Contents()}, std::pair{" | out:", inventory.Disabled()}}) {
    std::vector<std::string> inside;
    for (const attr::ThingPtr& thing : list) inside.push_back(summary(*thing, depth + 1));
    // Sorting the finished texts makes the result independent of the order in which the inventory
    // lists its Things.
    std::sort(inside.begin(), inside.end());
    s += label;
    for (const std::string& one : inside) s += " " + one;
  }
  return s + " }";
}

TEST_F(SessionTest, WhatIsSavedComesBackOnTheNextLogin) {
  auto c = Create(id, password, "Bob", "f");
  const attr::ThingPtr bob = c->fe->player;
  // A value below the maximum of 30 shows that the current points are restored, and not simply
  // filled up.
  setHealth(*bob, 25);
  c->Say("1");
  // Gives each item a name, an alias, a qualifier and a description, so that every one of them
  // contributes to the summary and losing any would be noticed.
  const auto item = [](std::string name, std::string alias, bool container = false) {
    std::vector<attr::AttributePtr> attributes{attr::NewName(std::move(name)),
                                               attr::NewAlias({alias, "+OLD"}),
                                               attr::NewDescription("It is " + alias + ".")};
    if (container) attributes.push_back(attr::NewInventory());
    return attr::Thing::New(std::move(attributes));
  };
  // Adds a Thing to a holder and enables it if it is to be in play. The green's lock is used even
  // when the holder is the sack or the box, since these are carried by Bob, who stands there.
  const auto carry = [this](const attr::ThingPtr& holder, const attr::ThingPtr& thing,
                            bool inPlay) {
    has::Inventory& inventory = attr::FindInventory(*holder);
    const attr::HeldLocks lock(harness::World::InventoryOf(green_));
    inventory.Add(thing);
    if (inPlay) inventory.Enable(thing);
  };
  const attr::ThingPtr sack = item("a sack", "SACK", true);
  const attr::ThingPtr box = item("a box", "BOX", true);
  carry(bob, item("a lamp", "LAMP"), true);
  carry(bob, item("a scroll", "SCROLL"), false);
  carry(bob, sack, true);
  carry(sack, item("a coin", "COIN"), true);
  carry(sack, item("a gem", "GEM"), false);
  carry(bob, box, false);
  // The ring is in play inside a box that is itself out of play, so both states have to be kept
  // separately at each level.
  carry(box, item("a ring", "RING"), true);
  const attr::ThingPtr hat = item("a hat", "HAT");
  hat->Add(attr::NewWearable({"HEAD"}));
  carry(bob, hat, true);
  {
    const attr::HeldLocks lock(harness::World::InventoryOf(green_));
    ASSERT_TRUE(attr::FindBody(*bob).Wear(attr::FindWearable(*hat)));
  }
  const std::string before = summary(*bob);
  // Makes sure the summary reaches into the box that is out of play. If it did not, the comparison
  // at the end would pass even with the ring lost.
  EXPECT_THAT(before, HasSubstr("a ring"));

  EXPECT_EQ(c->Say("save"), "\033[32mYou have been saved.\n\033[35mH:\033[32m25\033[35m>");
  c->Say("quit");
  c->fe->Close();

  auto again = Login(id, password);
  EXPECT_EQ(summary(*again->fe->player), before);
  // The summary says nothing about what is worn, so the hat needs a check of its own.
  const std::vector<attr::ThingPtr> worn = attr::FindBody(*again->fe->player).Wearing();
  ASSERT_EQ(worn.size(), 1u);
  EXPECT_EQ(attr::FindName(*worn[0]).NameText("?"), "a hat");
}

}  // namespace
}  // namespace frontend
