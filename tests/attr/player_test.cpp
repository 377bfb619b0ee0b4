// Player: the prompt appended to every write, the vetoes a player answers, copies, files.

#include "attr/player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "attr/health.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "support/log_capture.h"
#include "text/fold.h"

namespace attr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing_support::LogCapture;

// ANSI colour sequences written out as raw bytes, so the expected strings pin exactly what a
// player sends. Each is 5 bytes long, which counts towards the written totals checked below.
const std::string red = "\033[31m";
const std::string magenta = "\033[35m";
const std::string hs(text::hardSpace);

// Keeps every write whole, as a connection does, and can be told to fail.
class CaptureWriter final : public has::Writer {
 public:
  // The bytes are recorded before the error is looked at, so a failing write still shows up in
  // Writes() although its result reports 0 bytes written.
  has::WriteResult Write(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    writes_.emplace_back(bytes);
    if (!error_.empty()) return {0, error_};
    return {bytes.size(), {}};
  }
  // Returns a copy made under the lock, so a test can inspect it while other threads are still
  // writing.
  std::vector<std::string> Writes() const {
    std::lock_guard lock(mu_);
    return writes_;
  }
  // Applies to every later write; an empty string makes writes succeed again, since Write takes an
  // empty error_ to mean no failure.
  void Fail(std::string error) {
    std::lock_guard lock(mu_);
    error_ = std::move(error);
  }

 private:
  // Guards both writes_ and error_; mutable because the const Writes() has to lock it too.
  mutable std::mutex mu_;
  std::vector<std::string> writes_;
  std::string error_;
};

// A GMCP connection as the Player sees it: what it is given, text and data, in order, and
// whether it wants the prompt.
class DataWriter final : public has::Writer {
 public:
  explicit DataWriter(bool prompted = true) : prompted_(prompted) {}
  has::WriteResult Write(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    got_.push_back("text " + std::string(bytes));
    return {bytes.size(), {}};
  }
  bool WantsData(std::string_view) const override { return true; }
  void SendData(std::string_view package, std::string_view json) override {
    std::lock_guard lock(mu_);
    got_.push_back(std::string(package) + " " + std::string(json));
  }
  bool Prompted() const override { return prompted_; }
  std::vector<std::string> Got() {
    std::lock_guard lock(mu_);
    return std::exchange(got_, {});
  }

 private:
  const bool prompted_;
  std::mutex mu_;
  std::vector<std::string> got_;
};

// Data given to a Player waits for its next write and follows its text; Char.Vitals follows
// whenever the health shown has changed since it was last told, and when asked for.
TEST(PlayerTest, HeldDataAndVitalsFollowTheNextWrite) {
  const auto writer = std::make_shared<DataWriter>();
  auto player = NewPlayer(writer);
  auto health = NewHealth(20, 30, 1, std::chrono::hours(1));
  ThingPtr thing = Thing::New({player, health});
  player->SendData("Room.Info", R"({"num":"A"})");
  EXPECT_TRUE(writer->Got().empty());
  player->Write("one\n");
  EXPECT_THAT(writer->Got(), ::testing::ElementsAre(::testing::StartsWith("text one\n"),
                                                    R"(Room.Info {"num":"A"})",
                                                    R"(Char.Vitals {"hp":20,"maxhp":30})"));
  player->Write("two\n");  // nothing changed: the text alone
  EXPECT_EQ(writer->Got().size(), 1U);
  health->Adjust(-5);
  player->Write("three\n");
  EXPECT_EQ(writer->Got().back(), R"(Char.Vitals {"hp":15,"maxhp":30})");
  player->SendData("Char.Vitals", "ignored");  // told afresh at the next write
  player->Write("four\n");
  EXPECT_EQ(writer->Got().back(), R"(Char.Vitals {"hp":15,"maxhp":30})");
  // A flood of data is cut at the bound.
  for (std::size_t i = 0; i < 2 * Player::maxHeldData; ++i) player->SendData("Room.Info", "{}");
  player->Write("five\n");
  EXPECT_EQ(writer->Got().size(), 1 + Player::maxHeldData);
  thing->Free();
}

// A screen reader's writer that says no prompt gets the text alone.
TEST(PlayerTest, NoPromptWhereTheWriterSaysSo) {
  const auto writer = std::make_shared<DataWriter>(false);
  auto player = NewPlayer(writer);
  ThingPtr thing = Thing::New({player, NewHealth(20, 30, 1, std::chrono::hours(1))});
  player->SetPromptStyle(has::promptShort);
  player->Write("heard\n");
  EXPECT_EQ(writer->Got().front(), "text heard\n");
  thing->Free();
}

// Every style starts with magenta, so even promptNone sends something. Health is shown only when
// the Thing has it: without it, short and long shrink to the brief form. The row with the bare 4
// expects the current health alone, with neither label nor maximum.
TEST(PlayerTest, PromptStyles) {
  struct Case {
    has::PromptStyle style;
    bool withHealth;
    std::string want;
  } cases[] = {
      {has::promptNone, true, magenta},
      {has::promptBrief, true, magenta + ">"},
      {has::promptShort, true, magenta + "H:" + red + hs + "7" + magenta + ">"},
      {has::promptLong, true, magenta + "Health: " + red + hs + "7" + magenta + "/30 >"},
      {4, true, magenta + red + hs + "7" + magenta + ">"},
      {has::promptNone, false, magenta},
      {has::promptBrief, false, magenta + ">"},
      {has::promptShort, false, magenta + ">"},
      {has::promptLong, false, magenta + ">"},
  };
  for (const Case& c : cases) {
    const auto writer = std::make_shared<CaptureWriter>();
    auto player = NewPlayer(writer);
    ThingPtr thing = Thing::New({player});
    // Only the first two numbers reach the prompt: 7 is the red figure and 30 the maximum that
    // promptLong adds after the slash.
    if (c.withHealth) thing->Add(NewHealth(7, 30, 2, std::chrono::seconds(10)));
    // The setter returns the style it replaces, which shows here that a new player starts with
    // promptBrief.
    EXPECT_EQ(player->SetPromptStyle(c.style), has::promptBrief);

    // A delivery with no messages still refreshes the prompt.
    const has::WriteResult empty = player->Write("");
    // The count includes the prompt, not just the caller's bytes: for promptBrief an empty message
    // gives 5 bytes of colour plus ">", so 6.
    EXPECT_EQ(empty.written, c.want.size());
    EXPECT_TRUE(empty.ok());
    player->Write("You see a lamp.\n");
    // Two elements for two calls: message and prompt must arrive joined in a single write, or the
    // list would be longer.
    EXPECT_THAT(writer->Writes(), ElementsAre(c.want, "You see a lamp.\n" + c.want))
        << c.style << (c.withHealth ? " with health" : "");
  }
}

TEST(PlayerTest, WriteAnswersWhatTheWriterAnswers) {
  const auto writer = std::make_shared<CaptureWriter>();
  auto player = NewPlayer(writer);
  writer->Fail("broken pipe");
  const has::WriteResult result = player->Write("x");
  EXPECT_EQ(result.written, 0u);
  EXPECT_EQ(result.error, "broken pipe");

  // With no player there is nothing to write to, yet the result is ok with 0 bytes, so ok() alone
  // does not mean that anything was delivered.
  const has::WriteResult absent = Player::Absent().Write("x");
  EXPECT_EQ(absent.written, 0u);
  EXPECT_TRUE(absent.ok());
}

TEST(PlayerTest, FreedPlayerWritesNothing) {
  const auto writer = std::make_shared<CaptureWriter>();
  auto player = NewPlayer(writer);
  ThingPtr thing = Thing::New({player});
  // Freeing the Thing frees its player too; the test's own pointer keeps the object alive so that
  // it can still be called afterwards.
  thing->Free();
  EXPECT_TRUE(player->Write("late news").ok());
  EXPECT_THAT(writer->Writes(), IsEmpty());
  // A copy of the freed player has no writer either.
  EXPECT_TRUE(std::dynamic_pointer_cast<Player>(player->Copy())->Write("x").ok());
  EXPECT_THAT(writer->Writes(), IsEmpty());
}

TEST(PlayerTest, FreeWaitsForWritesInProgress) {
  // Writes from other tasks race with the connection closing; none may reach the writer
  // after Free. (The health is kept alive here: the engine's locks keep it so in play.)
  const auto writer = std::make_shared<CaptureWriter>();
  auto player = NewPlayer(writer);
  auto health = NewHealth();
  ThingPtr thing = Thing::New({player, health});
  player->SetPromptStyle(has::promptShort);
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int n = 0; n < 200; ++n) player->Write("tick\n");
    });
  }
  go = true;
  // Free comes once the writes are under way, however long the writers take to start.
  const auto hangGuard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (writer->Writes().empty() && std::chrono::steady_clock::now() < hangGuard) {
    std::this_thread::yield();
  }
  thing->Free();
  const std::size_t atFree = writer->Writes().size();
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(writer->Writes().size(), atFree);
}

// The name is fitted to its place in the sentence: "a knight" becomes "The knight" at the start
// and "the knight" inside, while a missing name gives "Someone" in both. Lower-case "junk" is
// refused as "JUNK", and GET, PUTIN, JUNK together yield the veto for PUTIN.
TEST(PlayerTest, VetoesJunkAndPutIn) {
  struct Case {
    const char* name;  // nullptr: no Name
    std::vector<std::string_view> cmds;
    const char* cmd;  // nullptr: no veto
    const char* msg;
  } cases[] = {
      {"a knight", {"JUNK"}, "JUNK", "The knight does not want to be junked!"},
      {"a knight", {"PUTIN"}, "PUTIN", "You can't put anything into the knight!"},
      {"bob", {"junk"}, "JUNK", "Bob does not want to be junked!"},
      {"bob", {"GET", "PUTIN", "JUNK"}, "PUTIN", "You can't put anything into bob!"},
      {nullptr, {"JUNK"}, "JUNK", "Someone does not want to be junked!"},
      {nullptr, {"PUTIN"}, "PUTIN", "You can't put anything into Someone!"},
      {"bob", {"GET", "HIT", "COMBAT"}, nullptr, nullptr},
      {"bob", {}, nullptr, nullptr},
  };
  const auto writer = std::make_shared<CaptureWriter>();
  ThingPtr actor = Thing::New();
  for (const Case& c : cases) {
    ThingPtr thing = Thing::New({NewPlayer(writer)});
    if (c.name != nullptr) thing->Add(NewName(c.name));
    // The player is among the Thing's veto checkers.
    const auto checkers = thing->FindAttrs<has::Vetoes>();
    // An ASSERT, because the next line indexes the first element.
    ASSERT_EQ(checkers.size(), 1u);
    const has::VetoPtr veto = checkers[0]->Check(*actor, std::span<const std::string_view>(c.cmds));
    if (c.cmd == nullptr) {
      EXPECT_EQ(veto, nullptr);
      continue;
    }
    ASSERT_NE(veto, nullptr) << c.cmds.front();
    EXPECT_EQ(veto->Command(), c.cmd);
    EXPECT_EQ(veto->Message(), c.msg);
  }
  EXPECT_EQ(Player::Absent().Check(*actor, {"JUNK"}), nullptr);
}

TEST(PlayerTest, CopyKeepsWriterAndStyleButNotTheAccount) {
  const auto writer = std::make_shared<CaptureWriter>();
  auto player = NewPlayer(writer);
  player->SetPromptStyle(has::promptLong);
  player->SetAccountRecord({"0123456789abcdef0123456789abcdef",
                            "digest",
                            "salt",
                            std::chrono::system_clock::time_point(std::chrono::seconds(1)),
                            {}});
  ThingPtr thing = Thing::New({player});

  ThingPtr copy = thing->DeepCopy();
  has::Player& copied = FindPlayer(*copy);
  ASSERT_TRUE(copied.Found());
  EXPECT_NE(&copied, static_cast<has::Player*>(player.get()));
  EXPECT_EQ(copied.AccountRecord(), Account{});
  EXPECT_EQ(player->AccountRecord().account, "0123456789abcdef0123456789abcdef");
  copied.Write("");
  EXPECT_THAT(writer->Writes(), ElementsAre(magenta + ">"));
  EXPECT_EQ(copied.SetPromptStyle(has::promptNone), has::promptLong);
}

TEST(PlayerTest, ACopyKeepsTheWriterAliveAfterTheConnectionLetsGo) {
  auto writer = std::make_shared<CaptureWriter>();
  // Watches the writer without owning it, so expired() tells when the last owner has let go.
  const std::weak_ptr<CaptureWriter> watch = writer;
  ThingPtr original = Thing::New({NewPlayer(writer)});
  ThingPtr copy = original->DeepCopy();
  // The connection goes, and with it the original player.
  original->Free();
  original.reset();
  // With the test's own pointer gone, only the copied player can still be keeping the writer
  // alive.
  writer.reset();
  ASSERT_FALSE(watch.expired());
  EXPECT_TRUE(FindPlayer(*copy).Write("still here").ok());
  EXPECT_THAT(watch.lock()->Writes(), ElementsAre("still here" + magenta + ">"));
  // Free itself must drop the writer, as the copied Thing is still held here when the watch is
  // checked.
  copy->Free();
  EXPECT_TRUE(watch.expired());
}

TEST(PlayerTest, NeverSavedAndNeverRead) {
  RegisterBodyKinds();
  const auto writer = std::make_shared<CaptureWriter>();
  ThingPtr thing = Thing::New({NewPlayer(writer), NewName("bob")});
  const recordjar::Record record = thing->Marshal();
  EXPECT_FALSE(record.contains("player"));
  EXPECT_TRUE(record.contains("name"));
  EXPECT_FALSE(thing->Collectable());

  // Has to exist before Unmarshal runs, so that the check for an ignored PLAYER field covers
  // logging as well.
  LogCapture log;
  ThingPtr read = Thing::New();
  read->Unmarshal(3, recordjar::Record{{"PLAYER", "yes"}});
  EXPECT_FALSE(FindPlayer(*read).Found());
  EXPECT_THAT(read->FindAttrs<has::Player>(), IsEmpty());
  EXPECT_THAT(log.Messages(), IsEmpty());
}

TEST(PlayerTest, AbsentAndDump) {
  has::Player& absent = FindPlayer(*Thing::New());
  EXPECT_FALSE(absent.Found());
  EXPECT_EQ(absent.SetPromptStyle(has::promptLong), has::promptNone);
  EXPECT_EQ(absent.SetPromptStyle(has::promptLong), has::promptNone);
  absent.SetAccountRecord({"x", "y", "z", {}, {}});
  EXPECT_EQ(absent.AccountRecord(), Account{});
  EXPECT_EQ(absent.Copy().get(), &Player::Absent());

  const auto writer = std::make_shared<CaptureWriter>();
  auto player = NewPlayer(writer);
  text::tree::Tree tree;
  EXPECT_THAT(player->Dump(tree.Branch())->text(), MatchesRegex("0x[0-9a-f]+ attr::Player"));
}

TEST(PlayerTest, AccountRecordRoundTrip) {
  const Account account{"0123456789abcdef0123456789abcdef",
                        " digest== ",
                        "s@lt",
                        std::chrono::system_clock::time_point(std::chrono::seconds(1797819576)),
                        {}};
  const recordjar::Record saved = account.Marshal();
  EXPECT_EQ(saved.Value("password"), "digest==");
  EXPECT_EQ(saved.Value("created"), "Mon, 21 Dec 2026 02:19:36 +0000");

  // The reader hands the fields over with upper-cased names.
  recordjar::Record read;
  for (const auto [name, value] : saved) {
    std::string upper(name);
    for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
    read.Set(upper, value);
  }
  const Account back = Account::Unmarshal(read);
  EXPECT_EQ(back.account, account.account);
  EXPECT_EQ(back.password, "digest==");
  EXPECT_EQ(back.salt, "s@lt");
  EXPECT_EQ(back.created, account.created);
  // No choice of colour made: no field, and none read back.
  EXPECT_FALSE(saved.Get("colour").has_value());
  EXPECT_FALSE(back.colour.has_value());
}

// The colour field records an explicit choice only: on and off survive the round trip, and a
// file whose field says anything else leaves the choice to the connection.
TEST(PlayerTest, ColourChoiceRoundTrip) {
  for (const bool on : {true, false}) {
    Account account;
    account.colour = on;
    const recordjar::Record saved = account.Marshal();
    EXPECT_EQ(saved.Value("colour"), on ? "on" : "off");
    recordjar::Record read;
    read.Set("COLOUR", saved.Value("colour"));
    EXPECT_EQ(Account::Unmarshal(read).colour, on);
  }
  recordjar::Record odd;
  odd.Set("COLOUR", "purple");
  EXPECT_FALSE(Account::Unmarshal(odd).colour.has_value());
}

}  // namespace
}  // namespace attr
