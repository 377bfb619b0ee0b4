/*
 * Tests how Msg hands out output buffers to the actor, the participant and the observers at each
 * locked location, and how a buffers map mutes, splits and filters them. Msg tests call Allocate,
 * send text, then inspect the buffers directly or deliver them to a FakeWriter. The buffer pool
 * and the configuration are shared by the whole process, so the fixture sets the pool up before
 * each test and resets both afterwards. The BuffersTest cases skip Msg and fill a map straight
 * from AcquireBuffer.
 */
#include "message/msg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "attr/inventory.h"
#include "config/config.h"
#include "config/testing.h"
#include "message/buffers.h"
#include "message/fake_writer.h"

namespace message {
namespace {

using fakes::FakeWriter;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Three locations; the free list keeps what is released, so recycling shows.
class MsgTest : public ::testing::Test {
 protected:
  // The largest test releases five buffers at once, so a capacity of 16 leaves the pool size
  // checks unaffected by the limit.
  void SetUp() override { SetPoolCapacity(16); }
  void TearDown() override {
    SetPoolCapacity(0);
    config::ResetDefaults();
  }

  std::shared_ptr<attr::Inventory> hall = attr::NewInventory();
  std::shared_ptr<attr::Inventory> yard = attr::NewInventory();
  std::shared_ptr<attr::Inventory> cellar = attr::NewInventory();
};

TEST_F(MsgTest, AllocateGivesEachRoleItsBuffer) {
  Msg m;
  std::vector<has::InventoryPtr> locks{hall, yard};
  m.Allocate(hall.get(), locks);
  ASSERT_NE(m.Actor, nullptr);
  ASSERT_NE(m.Participant, nullptr);
  EXPECT_NE(m.Actor, m.Participant);
  EXPECT_EQ(m.Observers.Size(), 2u);
  ASSERT_NE(m.Observer, nullptr);
  // Observer is no extra buffer but a shortcut to the map's entry for the actor's location.
  EXPECT_EQ(m.Observer, m.Observers.Find(hall.get()));
  EXPECT_NE(m.Observer, m.Observers.Find(yard.get()));

  // The roles differ in where the first line starts and whether silence is written.
  m.Actor->SendGood("You wave.");
  m.Participant->SendInfo("Bob waves at you.");
  SendInfo(m.Observer, "Bob waves.");
  FakeWriter actor;
  FakeWriter participant;
  FakeWriter observer;
  FakeWriter yardObserver;
  m.Actor->Deliver(actor);
  m.Participant->Deliver(participant);
  m.Observer->Deliver(observer);
  m.Observers.Find(yard.get())->Deliver(yardObserver);
  // The actor's text starts without a line feed, while the participant's and observer's start with
  // one.
  EXPECT_THAT(actor.writes, ElementsAre("\033[32mYou wave.\n"));
  EXPECT_THAT(participant.writes, ElementsAre("\n\033[33mBob waves at you.\n"));
  EXPECT_THAT(observer.writes, ElementsAre("\n\033[33mBob waves.\n"));
  EXPECT_THAT(yardObserver.writes, IsEmpty());
}

TEST_F(MsgTest, ReallocateKeepsBuffersAndTheirText) {
  Msg m;
  std::vector<has::InventoryPtr> locks{hall};
  m.Allocate(hall.get(), locks);
  m.Actor->Send("half done");
  SendInfo(m.Observer, "seen");
  BufferPtr actor = m.Actor;
  Buffer* hallBuffer = m.Observer;

  // Hall moves from index 0 to 1, so its buffer must be found again by location, not by position
  // in the list.
  locks = {cellar, hall, yard};
  m.Allocate(yard.get(), locks);
  EXPECT_EQ(m.Actor, actor);
  EXPECT_EQ(m.Actor->Text(), "half done");
  EXPECT_EQ(m.Observers.Size(), 3u);
  EXPECT_EQ(m.Observers.Find(hall.get()), hallBuffer);
  // The leading line feed and colour are already part of the stored text before any delivery.
  EXPECT_EQ(hallBuffer->Text(), "\n\033[33mseen");
  EXPECT_EQ(m.Observer, m.Observers.Find(yard.get()));  // follows where the actor is now
  EXPECT_EQ(m.Observer->Len(), 0);
}

TEST_F(MsgTest, ObserverAbsentWhenLocationNotLocked) {
  std::vector<has::InventoryPtr> locks{hall, nullptr, hall};
  Msg m;
  // The null location must not be matched with the null entry in the locks.
  m.Allocate(nullptr, locks);
  EXPECT_EQ(m.Observer, nullptr);
  EXPECT_EQ(m.Observers.Size(), 1u);  // null skipped, duplicate filed once
  // The free function accepts a null buffer; a member call through Observer would dereference null
  // here.
  SendInfo(m.Observer, "nobody hears this");

  // Here the actor has a real location, but yard is not among the locks, so there is still no
  // entry to point to.
  m.Allocate(yard.get(), locks);
  EXPECT_EQ(m.Observer, nullptr);
}

TEST_F(MsgTest, CrowdedLocationGetsSilentBuffer) {
  config::Inventory.CrowdSize = -1;  // every location counts as crowded
  Msg m;
  std::vector<has::InventoryPtr> locks{hall};
  m.Allocate(hall.get(), locks);
  config::ResetDefaults();
  // Hall's buffer was made while crowded and yard's is made under the defaults, so one map now
  // holds a silent and an audible buffer.
  locks.push_back(yard);
  m.Allocate(hall.get(), locks);

  m.Observers.SendInfo("Bob sneezes.");
  EXPECT_EQ(m.Observer->Len(), 0);
  // Len is 1 for a line of 12 characters, so it counts messages, not bytes.
  EXPECT_EQ(m.Observers.Find(yard.get())->Len(), 1);
  // Actor and participant are never muted by the crowd.
  m.Actor->Send("a");
  m.Participant->Send("b");
  EXPECT_EQ(m.Actor->Len(), 1);
  EXPECT_EQ(m.Participant->Len(), 1);
}

TEST_F(MsgTest, DeallocateReturnsEveryBuffer) {
  std::vector<has::InventoryPtr> locks{hall, yard, cellar};
  {
    // The inner scope ends this Msg before the last pool check, so its destructor is tested too.
    Msg m;
    m.Allocate(hall.get(), locks);
    m.Actor->SendBad("left over");
    m.Deallocate();
    EXPECT_EQ(m.Actor, nullptr);
    EXPECT_EQ(m.Participant, nullptr);
    EXPECT_EQ(m.Observer, nullptr);
    EXPECT_TRUE(m.Observers.Empty());
    // Three observers plus actor and participant make five.
    EXPECT_EQ(PoolSize(), 5u);
    m.Deallocate();  // twice is harmless
    EXPECT_EQ(PoolSize(), 5u);

    // Allocating again starts afresh from recycled, emptied buffers.
    m.Allocate(yard.get(), locks);
    // The new allocation needs five buffers again and takes all of them from the pool.
    EXPECT_EQ(PoolSize(), 0u);
    EXPECT_EQ(m.Actor->Len(), 0);
    EXPECT_TRUE(m.Actor->OmitLF(true));
    EXPECT_FALSE(m.Participant->OmitLF(false));
  }
  EXPECT_EQ(PoolSize(), 5u);  // the destructor gave them back
}

// A map of three observer buffers, the cellar's already silent.
class BuffersTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    for (const has::Inventory* inv : all) obs.Insert(inv, AcquireBuffer());
    // With one entry muted beforehand, a split by former state has something on both sides.
    obs.Find(cellar.get())->Silent(true);
  }

  // Silent can only be read by setting it, since it returns the former state; the second call puts
  // that state back.
  bool silent(const has::Inventory* inv) {
    Buffer* b = obs.Find(inv);
    bool was = b->Silent(false);
    b->Silent(was);
    return was;
  }

  // The base fixture's members are constructed first, so these pointers are valid here, and its
  // shared pointers keep the locations alive.
  std::vector<const has::Inventory*> all{hall.get(), yard.get(), cellar.get()};
  buffers obs;
};

TEST_F(BuffersTest, SilentSplitsByFormerStateAndRestores) {
  auto [t, f] = obs.Silent(true);
  EXPECT_TRUE(silent(hall.get()) && silent(yard.get()) && silent(cellar.get()));
  ASSERT_EQ(t.Size(), 1u);
  EXPECT_EQ(t.Find(cellar.get()), obs.Find(cellar.get()));  // the same buffer, not a copy
  ASSERT_EQ(f.Size(), 2u);
  EXPECT_EQ(f.Find(hall.get()), obs.Find(hall.get()));
  EXPECT_EQ(f.Find(yard.get()), obs.Find(yard.get()));

  obs.SendInfo("muted");
  // Applying each half's former state to it undoes the mute: cellar stays silent, hall and yard
  // become audible.
  t.Silent(true);
  f.Silent(false);
  EXPECT_FALSE(silent(hall.get()));
  EXPECT_FALSE(silent(yard.get()));
  EXPECT_TRUE(silent(cellar.get()));
  // Hall and yard are audible again yet still empty, so muted messages are dropped, not held back.
  for (const has::Inventory* inv : all) EXPECT_EQ(obs.Find(inv)->Len(), 0);

  // Unmuting all: everyone not silent before lands in f.
  auto [t2, f2] = obs.Silent(false);
  EXPECT_EQ(t2.Size(), 1u);
  EXPECT_EQ(f2.Size(), 2u);
  EXPECT_FALSE(silent(cellar.get()));
}

TEST_F(BuffersTest, FilterKeepsOnlyListedEntries) {
  auto other = attr::NewInventory();
  // Yard is in both the map and the list, hall only in the map, other only in the list; just yard
  // may remain.
  std::vector<const has::Inventory*> ring{yard.get(), other.get()};
  buffers near = obs.Filter(ring);
  ASSERT_EQ(near.Size(), 1u);
  EXPECT_EQ(near.Find(yard.get()), obs.Find(yard.get()));

  near.SendInfo("A shout echoes.");
  FakeWriter yardPlayer;
  FakeWriter hallPlayer;
  // The text was sent through near but is delivered through obs, which works because both maps
  // share the buffer.
  obs.Find(yard.get())->Deliver(yardPlayer);
  obs.Find(hall.get())->Deliver(hallPlayer);
  EXPECT_THAT(yardPlayer.writes, ElementsAre("\n\033[33mA shout echoes.\n"));
  EXPECT_THAT(hallPlayer.writes, IsEmpty());
}

TEST_F(BuffersTest, FilterWithoutEntriesIsEmptyAndWritesNothing) {
  auto other = attr::NewInventory();
  std::vector<const has::Inventory*> ring{other.get(), nullptr};
  buffers none = obs.Filter(ring);
  EXPECT_TRUE(none.Empty());
  none.SendInfo("lost");
  for (const has::Inventory* inv : all) EXPECT_EQ(obs.Find(inv)->Len(), 0);
  // An empty list selects nothing; it does not mean no filter.
  EXPECT_TRUE(obs.Filter({}).Empty());
}

}  // namespace
}  // namespace message
