/*
 * Exercises the player list twice over: first through local PlayerList objects, then through the
 * free functions Add, Remove, Find, List and Len, which share one list for the whole process. The
 * last two tests use that shared list and expect exact lengths, so each has to take out everything
 * it put in. Where reclaiming matters, a LogCapture is set up before any player enters, because
 * the log line written when a removal empties the list is the evidence checked.
 */
#include "stats/players.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "attr/name.h"
#include "support/log_capture.h"

namespace stats {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;

attr::ThingPtr player(std::string name) {
  return attr::Thing::New({attr::NewName(std::move(name))});
}

// Matches on the prefix alone, so the count holds whatever number of slots a line reports.
long reclaimLines(const LogCapture& log) {
  const std::vector<std::string> messages = log.Messages();
  return std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
    return m.starts_with("Last one out reclaims the player list: ");
  });
}

TEST(PlayerListTest, ListsEveryoneButTheAskerInOrderOfEntry) {
  PlayerList list;
  const attr::ThingPtr ann = player("Ann");
  const attr::ThingPtr bob = player("Bob");
  // A Thing without a name still takes its place in the order and is listed as "Someone".
  const attr::ThingPtr nameless = attr::Thing::New();
  const attr::ThingPtr cy = player("Cy");
  for (const attr::ThingPtr& p : {ann, bob, nameless, cy}) list.Add(p);

  EXPECT_THAT(list.List(bob), ElementsAre("Ann", "Someone", "Cy"));
  EXPECT_THAT(list.List(nullptr), ElementsAre("Ann", "Bob", "Someone", "Cy"));
  // An asker who is not in the list hides nobody, which gives the same result as asking with null.
  EXPECT_THAT(list.List(player("Stranger")), ElementsAre("Ann", "Bob", "Someone", "Cy"));
  EXPECT_EQ(list.Len(), 4u);

  PlayerList alone;
  alone.Add(ann);
  EXPECT_THAT(alone.List(ann), IsEmpty());
}

TEST(PlayerListTest, RemoveTakesTheFirstEntryAndKeepsTheOrderOfTheOthers) {
  LogCapture log;
  PlayerList list;
  const attr::ThingPtr ann = player("Ann");
  const attr::ThingPtr bob = player("Bob");
  const attr::ThingPtr cy = player("Cy");
  // Ann enters twice, giving Ann, Bob, Ann, Cy. One removal must leave Bob, Ann, Cy; dropping her
  // later entry instead would leave Ann, Bob, Cy.
  for (const attr::ThingPtr& p : {ann, bob, ann, cy}) list.Add(p);

  list.Remove(ann);
  EXPECT_THAT(list.List(nullptr), ElementsAre("Bob", "Ann", "Cy"));
  EXPECT_TRUE(list.Find(ann));
  list.Remove(ann);
  EXPECT_FALSE(list.Find(ann));
  EXPECT_THAT(list.List(nullptr), ElementsAre("Bob", "Cy"));

  // Removing an absent player, removing null and adding null all leave the list unchanged.
  list.Remove(ann);
  list.Remove(nullptr);
  list.Add(nullptr);
  EXPECT_THAT(list.List(nullptr), ElementsAre("Bob", "Cy"));
  EXPECT_FALSE(list.Find(nullptr));
  EXPECT_EQ(reclaimLines(log), 0);
}

TEST(PlayerListTest, LastOneOutReclaimsTheSlotsAndTheListStartsAgainWithRoomForTen) {
  LogCapture log;
  PlayerList list;
  std::vector<attr::ThingPtr> crowd;
  for (int i = 0; i < 11; ++i) crowd.push_back(player("P" + std::to_string(i)));
  for (const attr::ThingPtr& p : crowd) list.Add(p);

  for (int i = 0; i < 10; ++i) list.Remove(crowd[i]);
  EXPECT_EQ(reclaimLines(log), 0) << "someone is still in the game";
  list.Remove(crowd[10]);
  // Room for 10 outgrown by the eleventh player: libstdc++ doubles it.
  EXPECT_THAT(log.Messages(),
              ElementsAre("Last one out reclaims the player list: 20 slots reclaimed"));
  EXPECT_EQ(list.Len(), 0u);
  for (const attr::ThingPtr& p : crowd) EXPECT_FALSE(list.Find(p));

  // The earlier line is cleared so that the next match sees only the new one. A single player now
  // reports 10 slots, not the 20 the list had grown to, which shows the old storage was really
  // given up.
  log.Clear();
  list.Add(crowd[0]);
  list.Remove(crowd[0]);
  EXPECT_THAT(log.Messages(),
              ElementsAre("Last one out reclaims the player list: 10 slots reclaimed"));

  log.Clear();
  list.Remove(crowd[0]);
  EXPECT_THAT(log.Messages(), IsEmpty()) << "nobody left, so nobody was the last one out";
}

TEST(PlayerListTest, TheProcessListIsOneList) {
  LogCapture log;
  const attr::ThingPtr ann = player("Ann");
  const attr::ThingPtr bob = player("Bob");
  Add(ann);
  Add(bob);
  EXPECT_TRUE(Find(bob));
  EXPECT_EQ(Len(), 2u);
  EXPECT_THAT(List(ann), ElementsAre("Bob"));
  // Ann is still in after this, so only the following removal empties the list and logs the one
  // line expected below.
  Remove(bob);
  Remove(ann);
  EXPECT_FALSE(Find(ann));
  EXPECT_EQ(Len(), 0u);
  EXPECT_EQ(reclaimLines(log), 1);
}

// Players entering, looking around and leaving on many threads at once, as clients do.
TEST(PlayerListTest, ManyClientsAtOnce) {
  LogCapture log;
  constexpr int clients = 8;
  constexpr int rounds = 200;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([c] {
      // Each thread has a player with a name of its own, so finding that name in its own listing
      // would mean the asker was not left out.
      const attr::ThingPtr me = player("Client" + std::to_string(c));
      for (int r = 0; r < rounds; ++r) {
        Add(me);
        EXPECT_TRUE(Find(me));
        const std::vector<std::string> others = List(me);
        EXPECT_EQ(std::count(others.begin(), others.end(), "Client" + std::to_string(c)), 0);
        // A client has at most one entry at a time, so the asker can see no more than 8 - 1 = 7
        // others. Its own entry keeps Len at 1 or more until it leaves.
        EXPECT_LE(others.size(), static_cast<std::size_t>(clients - 1));
        EXPECT_GE(Len(), 1u);
        Remove(me);
        EXPECT_FALSE(Find(me));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Len(), 0u);
  // How often the list runs empty depends on how the threads interleave, anywhere from 1 to 8 *
  // 200 = 1600 times. Only the very last removal is certain to do it.
  EXPECT_GE(reclaimLines(log), 1);
}

}  // namespace
}  // namespace stats
