// Player files as the login reads them: files from before bodies and health, and files that
// were damaged or written to do harm. However broken, a file never crashes the server, never
// puts a Thing in two places and never nests deeper than the world allows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/health.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/start.h"
#include "frontend/fixture.h"
#include "frontend/login.h"
#include "playerfile/file.h"
#include "playerfile/records.h"
#include "recordjar/recordjar.h"

namespace frontend {
namespace {

using namespace fixture;
using ::testing::ElementsAreArray;

// The names of what `t` holds, in play then out of play after a bar, sorted, each with what
// it holds in turn: "Zed{a pouch{a coin} | a gem}".
std::string tree(const attr::Thing& t, std::size_t depth = 0) {
  // A Thing without a name is shown as "?".
  std::string s = attr::FindName(t).NameText("?");
  const has::Inventory& inventory = attr::FindInventory(t);
  // Without an inventory the bare name is the answer, while an empty inventory gives "{}", so the
  // two can be told apart. The depth limit ends the recursion if containers ever hold each other.
  if (!inventory.Found() || depth > attr::maxNesting) return s;
  std::vector<std::string> in;
  std::vector<std::string> out;
  for (const attr::ThingPtr& inside : inventory.Everything())
    in.push_back(tree(*inside, depth + 1));
  for (const attr::ThingPtr& inside : inventory.Disabled()) out.push_back(tree(*inside, depth + 1));
  // Sorted so that the expected text does not depend on the order in which an inventory lists its
  // contents.
  std::sort(in.begin(), in.end());
  std::sort(out.begin(), out.end());
  s += "{";
  for (std::size_t i = 0; i < in.size(); ++i) s += (i > 0 ? " " : "") + in[i];
  // The bar appears only when something is out of play: "Zed{a pouch}" without, "Zed{a coin | a
  // pouch}" with.
  if (!out.empty()) s += " |";
  for (const std::string& one : out) s += " " + one;
  return s + "}";
}

// Checks that every Thing below `player` is there once, where its Locate says it is, and
// answers the deepest level, the player being 1.
std::size_t expectOneTree(const attr::Thing& player) {
  // Starts with the player, so a player placed inside its own belongings counts as a repeat.
  std::set<const attr::Thing*> seen{&player};
  std::size_t deepest = 1;
  // A std::function because the lambda has to call itself by name.
  const std::function<void(const attr::Thing&, std::size_t)> walk = [&](const attr::Thing& t,
                                                                        std::size_t level) {
    deepest = std::max(deepest, level);
    has::Inventory& inventory = attr::FindInventory(t);
    // A failed EXPECT does not stop the walk, so this limit is what ends it if the Things form a
    // loop. It lies past the permitted depth, so a tree that is too deep still gives a level that
    // is too high.
    if (!inventory.Found() || level > attr::maxNesting + 1) return;
    for (const auto& list : {inventory.Everything(), inventory.Disabled()}) {
      for (const attr::ThingPtr& inside : list) {
        // insert reports false for a Thing already reached by another way, which means it lies in
        // two places.
        EXPECT_TRUE(seen.insert(inside.get()).second) << attr::FindName(*inside).NameText("?");
        // Compares addresses: the Thing must point back to this very inventory, not to one with
        // the same contents.
        EXPECT_EQ(attr::FindLocate(*inside).Where(), &inventory);
        EXPECT_FALSE(inside->UID().empty()) << "a unique copy, not a template";
        walk(*inside, level + 1);
      }
    }
  };
  walk(player, 1);
  return deepest;
}

// Builds a player straight from record text, without the account record that a file on disk begins
// with. The player is therefore record 1 in the log messages expected below, and the first
// container record 2.
attr::ThingPtr assemble(const std::string& records) {
  return playerfile::AssemblePlayer(recordjar::Read(std::string_view(records), "description"));
}

class PlayerFileTest : public FrontendTest {};

TEST_F(PlayerFileTest, AnOlderFileGetsTheAliasHealthAndBodyItLacks) {
  // This file has no health, no body and no PLAYER alias; all three have to be supplied without
  // losing ZED or the TALL qualifier.
  const attr::ThingPtr zed =
      assemble("Name: Zed\nAliases: ZED +TALL\nGender: male\nRef: #P\n\nAn old hand.\n");
  ASSERT_NE(zed, nullptr);
  const has::Alias& alias = attr::FindAlias(*zed);
  EXPECT_TRUE(alias.HasAlias("ZED"));
  EXPECT_TRUE(alias.HasAlias("PLAYER"));
  EXPECT_TRUE(alias.HasQualifier("TALL")) << "the upgrade keeps what the file had";
  EXPECT_EQ(attr::FindHealth(*zed).Marshal().value,
            "CURRENT→30 FREQUENCY→10S MAXIMUM→30 REGENERATES→2");
  EXPECT_EQ(attr::FindBody(*zed).Marshal().value, attr::NewPlayerBody()->Marshal().value);
  EXPECT_FALSE(zed->UID().empty());

  // What a file has is kept as it is.
  const attr::ThingPtr amy = assemble(
      "Name: Amy\nAliases: AMY PLAYER\nHealth: CURRENT→7 MAXIMUM→40 REGENERATES→1 "
      "FREQUENCY→1M\nBody: HEAD→1 HAND→2\nRef: #P\n");
  ASSERT_NE(amy, nullptr);
  // Marshal lists the fields by name, so the values are those of the file but their order is not.
  EXPECT_EQ(attr::FindHealth(*amy).Marshal().value,
            "CURRENT→7 FREQUENCY→1M MAXIMUM→40 REGENERATES→1");
  EXPECT_EQ(attr::FindBody(*amy).Marshal().value, "HAND→2 HEAD→1");
  // Exactly one of each kind: a default must not be added beside an attribute that the file
  // already has.
  EXPECT_EQ(amy->FindAttrs<has::Alias>().size(), 1u);
  EXPECT_EQ(amy->FindAttrs<has::Health>().size(), 1u);
  EXPECT_EQ(amy->FindAttrs<has::Body>().size(), 1u);

  // A jar without records gives no player at all.
  EXPECT_EQ(playerfile::AssemblePlayer({}), nullptr);
  zed->Free();
  amy->Free();
}

TEST_F(PlayerFileTest, AnOlderFileLogsInAndIsSavedWithWhatItLacked) {
  WriteAccount("old account id", "old password",
               "Name: Zed\nAlias: ZED\nGender: male\nInventory: #A\nRef: #P\n\nAn old hand.\n"
               "%%\nName: a pebble\nAlias: PEBBLE\nRef: #A\n");
  auto c = Connect();
  c->Say("old account id");
  EXPECT_EQ(c->Say("old password"), Shown({green("Welcome back Zed!"), menuText}));
  // Entering the game and quitting rewrites the file, so the jar read next shows the additions
  // made at login.
  c->SayAll({"1", "quit"});
  const recordjar::Jar jar = JarOf("old account id");
  // The account, the player and the pebble, in that order.
  ASSERT_EQ(jar.size(), 3u);
  EXPECT_EQ(jar[0].Value("ACCOUNT"), FileIdentifier("old account id"));
  // The file had the singular field Alias with ZED alone; it is saved as ALIASES, with PLAYER
  // added.
  EXPECT_EQ(jar[1].Value("ALIASES"), "PLAYER ZED");
  EXPECT_EQ(jar[1].Value("HEALTH"), "CURRENT→30 FREQUENCY→10S MAXIMUM→30 REGENERATES→2");
  EXPECT_TRUE(jar[1].contains("BODY"));
  EXPECT_EQ(jar[2].Value("NAME"), "a pebble");
}

TEST_F(PlayerFileTest, HostileReferencesAreSkippedAndLogged) {
  // One case: the records to assemble, the tree they should give in the notation of tree(), and
  // the complete log in order.
  struct hostile {
    std::string label;
    std::string records;
    std::string tree;
    std::vector<std::string> logged;
  };
  // Each piece ends just after a field line, so a case can append an Inventory line to the record
  // before the next piece opens a new one.
  const std::string zed = "Name: Zed\nRef: #P\n";
  const std::string pouch = "%%\nName: a pouch\nRef: #A\n";
  const std::string bag = "%%\nName: a bag\nRef: #B\n";
  const std::string coin = "%%\nName: a coin\nRef: #C\n";
  // A reference with "!" puts the Thing out of play. The first container to place a Thing keeps
  // it: when pouch and bag both name #C, record 2 gets the coin and record 3 is logged as skipped.
  // When two records share a reference, the later one is used, so the sack replaces the pouch.
  for (const hostile& h : {
           hostile{"carrying out of play",
                   zed + "Inventory: !#A #C\n" + pouch + coin,
                   "Zed{a coin | a pouch}",
                   {}},
           hostile{"fields missing", "Ref: #P\n%%\nName: a pouch\n%%\nInventory:\n", "?{}", {}},
           hostile{"a reference to no record",
                   zed + "Inventory: #GHOST #A\n" + pouch,
                   "Zed{a pouch}",
                   {"[Record: 1] Inventory reference not found: #GHOST"}},
           hostile{"a container naming itself",
                   zed + "Inventory: #A\n" + pouch + "Inventory: #A\n",
                   "Zed{a pouch{}}",
                   {"[Record: 2] Inventory reference skipped, already placed: #A"}},
           hostile{"two containers naming each other",
                   zed + "Inventory: #A\n" + pouch + "Inventory: #B\n" + bag + "Inventory: #A\n",
                   "Zed{a pouch{a bag{}}}",
                   {"[Record: 3] Inventory reference skipped, already placed: #A"}},
           hostile{"two containers naming each other, neither carried",
                   zed + pouch + "Inventory: #B\n" + bag + "Inventory: #A\n",
                   "Zed{}",
                   {"[Record: 3] Inventory reference skipped, already placed: #A"}},
           hostile{"one Thing named by two containers",
                   zed + "Inventory: #A #B\n" + pouch + "Inventory: #C\n" + bag +
                       "Inventory: !#C\n" + coin,
                   "Zed{a bag{} a pouch{a coin}}",
                   {"[Record: 3] Inventory reference skipped, already placed: #C"}},
           hostile{"the player named by what it carries",
                   zed + "Inventory: #A\n" + pouch + "Inventory: #P\n",
                   "Zed{a pouch{}}",
                   {"[Record: 2] Inventory reference skipped, already placed: #P"}},
           hostile{"the player naming itself",
                   zed + "Inventory: #P #A\n" + pouch,
                   "Zed{a pouch}",
                   {"[Record: 1] Inventory reference skipped, already placed: #P"}},
           hostile{"two records with one reference",
                   zed + "Inventory: #A\n" + pouch + "%%\nName: a sack\nRef: #A\n",
                   "Zed{a sack}",
                   {}},
       }) {
    log.Clear();
    const attr::ThingPtr player = assemble(h.records);
    ASSERT_NE(player, nullptr) << h.label;
    EXPECT_EQ(tree(*player), h.tree) << h.label;
    // The text above compares names only; this checks the identity of each Thing and its Locate.
    expectOneTree(*player);
    // An empty list demands silence, so a case without expected messages also fails on an
    // unexpected one.
    EXPECT_THAT(log.Messages(), ElementsAreArray(h.logged)) << h.label;
    player->Free();
  }
}

TEST_F(PlayerFileTest, ANestingDeeperThanTheWorldAllowsIsCut) {
  // Counting the location the player enters, the deepest level is attr::maxNesting: the
  // player is level 2 there, so it may hold a chain of maxNesting - 2 containers.
  constexpr int chain = 40;
  // Two levels are taken by the location and the player, and the rest are left for boxes.
  constexpr std::size_t allowed = attr::maxNesting - 2;
  const auto record = [](int k) {
    std::string r = "%%\nName: box " + std::to_string(k) + "\nRef: #C" + std::to_string(k) + "\n";
    // The last box names nothing, so the only refusal to expect is the one caused by depth.
    if (k < chain) r += "Inventory: #C" + std::to_string(k + 1) + "\n";
    return r;
  };
  std::string outsideIn = "Name: Zed\nRef: #P\nInventory: #C1\n";
  // Copied while it holds just the player, so both orders share the same first record.
  std::string insideOut = outsideIn;
  for (int k = 1; k <= chain; ++k) outsideIn += record(k);
  for (int k = chain; k >= 1; --k) insideOut += record(k);

  struct order {
    std::string label;
    std::string records;
    std::string logged;
    std::size_t deepest;  // the player is 1
  };
  // Outside in, box k is record k + 1, so the last permitted box is record allowed + 1 and its
  // reference to the next box is the one refused. Inside out, box k is record 42 - k, which makes
  // box 9 record 33; the player and boxes 1 to 9 then give a depth of 10.
  for (const order& o : {
           order{"outside in", outsideIn,
                 "[Record: " + std::to_string(allowed + 1) + "] Inventory reference too deep: #C" +
                     std::to_string(allowed + 1),
                 1 + allowed},
           // Each box comes before the one holding it, so the chain grows from the inside
           // until it is too tall by itself: box 9, the 33rd record, cannot take box 10 with
           // the 30 boxes inside it.
           order{"inside out", insideOut, "[Record: 33] Inventory reference too deep: #C10", 10},
       }) {
    log.Clear();
    const attr::ThingPtr player = assemble(o.records);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(expectOneTree(*player), o.deepest) << o.label;
    EXPECT_THAT(log.Messages(), ElementsAreArray({o.logged})) << o.label;
    player->Free();
  }
}

TEST_F(PlayerFileTest, NothingInAPlayerFileBecomesAPlaceToEnterTheGame) {
  // Taken before assembling, so that a start location added by the player or the pouch would show
  // as a difference at the end.
  const std::size_t starts = attr::StartCount();
  const attr::ThingPtr player = assemble(
      "Name: Zed\nRef: #P\nStart:\nInventory: #A\n%%\nName: a pouch\nRef: #A\nStart:\n"
      "Inventory:\n");
  ASSERT_NE(player, nullptr);
  // Both records carry a Start field, on the player and on something it carries, and each is
  // reported under its own record number.
  EXPECT_THAT(log.Messages(), ElementsAreArray({"[Record: 1] Start field ignored",
                                                "[Record: 2] Start field ignored"}));
  EXPECT_FALSE(attr::FindStart(*player).Found());
  for (const attr::ThingPtr& inside : attr::FindInventory(*player).Contents()) {
    EXPECT_FALSE(attr::FindStart(*inside).Found());
  }
  EXPECT_EQ(attr::StartCount(), starts);
  player->Free();
}

TEST_F(PlayerFileTest, AFileTooLargeIsAProblemWithTheAccount) {
  // The description alone is as long as the limit, so the other fields push the file over it.
  WriteAccount("large account id", "large password",
               "Name: Zed\nRef: #P\n\n" + std::string(playerfile::maxFileBytes, 'x') + "\n");
  auto c = Connect();
  c->Say("large account id");
  // The answer comes after the password line, and the connection goes back to the account prompt
  // rather than to the menu.
  EXPECT_EQ(c->Say("large password"),
            Shown({red("Sorry, there is a problem with your account, please contact the admins.\n"),
                   accountPrompt}));
  EXPECT_LOG(log, c->fe->Log().Prefix() +
                      "Account file corrupted: " + FileIdentifier("large account id") + ".kvz");
}

TEST_F(PlayerFileTest, ATruncatedFileLogsInWithWhatIsLeftOrNotAtAll) {
  WriteAccount("cut account id", "cut password",
               "Name: Zed\nAliases: ZED PLAYER\nInventory: #A #B\nRef: #P\n\nAn old hand.\n"
               "%%\nName: a pouch\nInventory: #C !#D\nRef: #A\n%%\nName: a bag\nRef: #B\n"
               "%%\nName: a coin\nRef: #C\n%%\nName: a gem\nRef: #D\n");
  const std::string whole = ReadFile(FileOf("cut account id"));
  int welcomed = 0;
  // Tries each length from the empty file up to one byte short of the whole, so cuts fall inside
  // field names, values, references and separators.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    dir.Write("players/" + FileOf("cut account id").filename().string(), whole.substr(0, size));
    auto c = Connect();
    c->Say("cut account id");
    const std::string shown = c->Say("cut password");
    // A refused login leaves no player, and then no welcome may have been shown either.
    if (c->fe->player == nullptr) {
      EXPECT_EQ(shown.find("Welcome"), std::string::npos) << size;
      continue;
    }
    ++welcomed;
    // Whatever the cut left must still form one consistent tree, with the alias and body supplied
    // when the cut removed them.
    expectOneTree(*c->fe->player);
    EXPECT_TRUE(attr::FindAlias(*c->fe->player).HasAlias("PLAYER")) << size;
    EXPECT_TRUE(attr::FindBody(*c->fe->player).Found()) << size;
  }
  // Without this the test would also pass if every shortened file were refused.
  EXPECT_GT(welcomed, 0);
}

}  // namespace
}  // namespace frontend
