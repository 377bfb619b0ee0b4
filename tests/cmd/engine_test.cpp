// The command engine end to end: tokenizing, dispatch, the re-run protocol, nested commands
// and who receives which messages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "cmd/cmd.h"
#include "cmd/handler.h"
#include "cmd/state.h"
#include "config/config.h"
#include "config/testing.h"
#include "harness/world.h"
#include "message/buffer.h"
#include "message/buffers.h"

namespace cmd {
namespace {

using harness::prompt;
using harness::ScopedHandler;
using harness::World;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The error colour as the engine sends it: the escape code first, then the text and its line feed,
// with no reset at the end. The prompt follows from toActor.
std::string red(std::string_view text) {
  return "\033[31m" + std::string(text) + "\n";
}

// What an actor sees: its buffer's text, then the prompt.
std::string toActor(std::string_view bytes) {
  return std::string(bytes) + std::string(prompt);
}
// What a participant or an observer sees: a line feed first, off the prompt line; a reset goes
// in front when the first message has no colour of its own.
std::string toOther(std::string_view bytes) {
  // The reset escape is four bytes long, so substr(4) keeps the text after it. For example
  // "\033[0mecho\n" becomes "\033[0m\n", then "echo\n", then the prompt: the line feed moves in
  // behind the reset. Any other colour code stays behind the line feed.
  if (bytes.starts_with("\033[0m")) return "\033[0m\n" + toActor(bytes.substr(4));
  return "\n" + toActor(bytes);
}

std::string nameOf(const attr::ThingPtr& t) {
  return attr::FindName(*t).NameText("?");
}

// The lock list as plain pointers, to compare with the inventories a test expects.
std::vector<has::Inventory*> lockList(const state& s) {
  // The order of s.locks is kept, so an ElementsAre on the result checks the sorting as well as
  // the contents. The pointers own nothing and serve for comparison only.
  std::vector<has::Inventory*> raw;
  for (const has::InventoryPtr& l : s.locks) raw.push_back(l.get());
  return raw;
}

has::Inventory* exitOf(const state& s, attr::Direction d) {
  return s.where == nullptr ? nullptr : attr::FindExits(*s.where->Parent()).LeadsTo(d);
}

// Runs `line` for `actor` one round at a time, as Parse does, and answers the rounds taken.
int rounds(state& s, std::string_view line) {
  // The line is split once, before the first round. Later rounds work from the same cmd and words,
  // so a handler that is run again sees the same command.
  s.tokenizeInput(line);
  // Counting starts at 1 because the sync that answers true is a round too: three false answers
  // and then a true one give 4. A command that asks for a new lock on every run would keep this
  // loop going.
  int n = 1;
  while (!s.sync()) ++n;
  return n;
}

// Stop words are dropped from words but stay in input, which also keeps the typed case. Input is
// the line without its first word, whether or not that word is the command: "the say Hello  there"
// loses "the" and keeps "say". A line of nothing but stop words keeps them all and gets the
// command "Eh?".
TEST(TokenizeTest, SplitsDropsStopWordsAndUpperCases) {
  struct tokenCase {
    std::string_view line;
    std::string cmd;
    std::vector<std::string> words;
    std::vector<std::string> input;
  };
  const std::vector<tokenCase> cases{
      {"", "", {}, {}},
      {" \t\u3000 ", "", {}, {}},
      {"the", "Eh?", {}, {"the"}},
      {"a the AN", "Eh?", {}, {"a", "the", "AN"}},
      {"tHe LoOk", "LOOK", {}, {"LoOk"}},
      {"the say Hello  there", "SAY", {"HELLO", "THERE"}, {"say", "Hello", "there"}},
      {"get the red apple from the box",
       "GET",
       {"RED", "APPLE", "BOX"},
       {"the", "red", "apple", "from", "the", "box"}},
      {"say ſome über", "SAY", {"ÜBER"}, {"ſome", "über"}},
  };
  for (const tokenCase& c : cases) {
    // Each case needs a state of its own, since a blank line leaves the previous cmd and words in
    // place. No actor is needed to split a line.
    state s(nullptr);
    s.tokenizeInput(c.line);
    EXPECT_EQ(s.cmd, c.cmd) << c.line;
    EXPECT_THAT(s.words, ElementsAreArray(c.words)) << c.line;
    EXPECT_THAT(s.input, ElementsAreArray(c.input)) << c.line;
  }
}

// Only input is replaced by a blank line. Code that runs a state again after a blank line must
// therefore not take a filled cmd as a sign that something was typed.
TEST(TokenizeTest, BlankLineKeepsCommandAndWords) {
  state s(nullptr);
  s.tokenizeInput("drop lamp");
  s.tokenizeInput("   ");
  EXPECT_EQ(s.cmd, "DROP");
  EXPECT_THAT(s.words, ElementsAre("LAMP"));
  EXPECT_THAT(s.input, IsEmpty());
}

// Shared scene for the engine tests: Alice and Bob stand in the hall, which has three neighbouring
// places. The members are initialised in the order they are declared, so world has to stay first;
// the initialisers below it call into it.
class EngineTest : public ::testing::Test {
 protected:
  // Configuration is global to the test program. Without this reset the small CrowdSize set by one
  // test would silence the observers in tests that run after it.
  void TearDown() override { config::ResetDefaults(); }

  World world;
  attr::ThingPtr hall = world.Location("Hall");
  attr::ThingPtr yard = world.Location("Yard");
  attr::ThingPtr kitchen = world.Location("Kitchen");
  attr::ThingPtr garden = world.Location("Garden");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});

  // From the hall, north is the yard, east the kitchen and west the garden. The handlers below
  // reach these places through exitOf, so changing a link changes which inventories they lock.
  void SetUp() override {
    world.Link(hall, attr::North, yard);
    world.Link(hall, attr::East, kitchen);
    world.Link(hall, attr::West, garden);
  }
};

// A blank line counts as done, and the actor still gets a fresh prompt. Bob receives no bytes at
// all, not even a prompt, because nothing was said to him.
TEST_F(EngineTest, BlankLineGivesOnlyAPromptAndSetsOk) {
  for (const std::string_view line : {"", "  \t "}) {
    state s(alice);
    rounds(s, line);
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(world.Output(alice), prompt);
    EXPECT_EQ(world.Output(bob), "");
  }
}

// A command starting with $ runs from Script but not from Parse, where a typed one is answered
// with "Ehh?" instead of the usual "Eh?". Output hands over what has gathered since the last call,
// so each expectation covers just the line before it.
TEST_F(EngineTest, UnknownWordsAndDollarCommands) {
  bool poofed = false;
  const ScopedHandler poof({"$POOF"}, [&](state& s) {
    poofed = true;
    s.ok = true;
  });
  const ScopedHandler look({"L", "LOOK"}, [](state& s) { s.msg.Actor->Send("You look."); });

  World::Parse(alice, "the");
  EXPECT_EQ(world.Output(alice), toActor(red("Eh?")));
  World::Parse(alice, "xyzzy now");
  EXPECT_EQ(world.Output(alice), toActor(red("Eh?")));
  World::Parse(alice, "$poof");
  EXPECT_EQ(world.Output(alice), toActor(red("Ehh?")));
  EXPECT_FALSE(poofed);

  World::Parse(alice, "the lOOk");
  EXPECT_EQ(world.Output(alice), toActor("\033[0mYou look.\n"));

  // Script answers the command in upper case, or an empty string for an empty line.
  EXPECT_EQ(World::Script(alice, "$poof"), "$POOF");
  EXPECT_TRUE(poofed);
  EXPECT_EQ(world.Output(alice), prompt);
  EXPECT_EQ(World::Script(alice, ""), "");
  EXPECT_EQ(world.Output(bob), "");
}

// Locks are added out of order, and the expected list is in the order in which the places were
// created: hall, yard, kitchen, garden. The box and the chest both resolve to the yard around
// them, the second hall adds nothing, and null and the absent inventory are ignored.
TEST_F(EngineTest, AddLockKeepsOneSortedEntryPerOutermostInventory) {
  const attr::ThingPtr chest = world.Container("chest", yard);
  const attr::ThingPtr box = world.Container("box", chest);
  state s(alice);
  s.AddLock(&World::InventoryOf(garden));
  s.AddLock(&World::InventoryOf(hall));
  s.AddLock(&World::InventoryOf(box));  // inside the yard
  s.AddLock(&World::InventoryOf(kitchen));
  s.AddLock(&World::InventoryOf(chest));  // covered by the yard
  s.AddLock(&World::InventoryOf(hall));
  s.AddLock(nullptr);
  s.AddLock(&attr::Inventory::Absent());
  EXPECT_THAT(lockList(s), ElementsAre(&World::InventoryOf(hall), &World::InventoryOf(yard),
                                       &World::InventoryOf(kitchen), &World::InventoryOf(garden)));
  // An inventory inside a locked one counts as locked, though it has no entry of its own. Null
  // passes too, so a handler without an exit that way goes on instead of asking for a lock that
  // AddLock would ignore.
  EXPECT_TRUE(s.CanLock(&World::InventoryOf(box)));
  EXPECT_TRUE(s.CanLock(nullptr));
}

// Of the four rounds one runs no handler. The other three runs ask for the yard, ask for the
// kitchen and finally move the crate.
TEST_F(EngineTest, TwoMoreLocksMeanFourRoundsAndOneChange) {
  const attr::ThingPtr carol = world.Player("Carol", yard);
  const attr::ThingPtr dave = world.Player("Dave", kitchen);
  const attr::ThingPtr erin = world.Player("Erin", garden);
  const attr::ThingPtr crate = world.Item("crate", yard);
  int calls = 0;
  const ScopedHandler fetch({"FETCH"}, [&](state& s) {
    ++calls;
    has::Inventory* from = exitOf(s, attr::North);
    // A run that lacks a lock asks for it and returns before it changes or says anything. This
    // keeps the re-run protocol sound: the body starts three times, but Move and the messages
    // below are reached once.
    if (!s.CanLock(from)) return s.AddLock(from);
    has::Inventory* to = exitOf(s, attr::East);
    if (!s.CanLock(to)) return s.AddLock(to);
    from->Move(crate, *to);
    s.msg.Actor->SendGood("The crate moves.");
    // Observers holds a buffer for each locked place, looked up by its inventory. That is how
    // Carol in the yard and Dave in the kitchen read different texts about the same move.
    s.msg.Observers.Find(from)->SendInfo("The crate slides away.");
    s.msg.Observers.Find(to)->SendInfo("A crate slides in.");
    s.ok = true;
  });

  state s(alice);
  EXPECT_EQ(rounds(s, "fetch"), 4);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(attr::FindLocate(*crate).Where(), &World::InventoryOf(kitchen));
  EXPECT_EQ(world.Output(alice), toActor("\033[32mThe crate moves.\n"));
  EXPECT_EQ(world.Output(carol), toOther("\033[33mThe crate slides away.\n"));
  EXPECT_EQ(world.Output(dave), toOther("\033[33mA crate slides in.\n"));
  EXPECT_EQ(world.Output(bob), "");   // nothing for the hall
  EXPECT_EQ(world.Output(erin), "");  // never locked
}

// Two handler runs take four rounds: the place found in the first attempt is stale once Alice has
// moved, so the engine has to gather her new place before it runs the handler again.
TEST_F(EngineTest, ActorMovedBetweenRoundsStartsAgainFromItsNewPlace) {
  std::vector<has::Inventory*> seen;
  std::vector<std::vector<has::Inventory*>> seenLocks;
  const ScopedHandler work({"WORK"}, [&](state& s) {
    seen.push_back(s.where.get());
    seenLocks.push_back(lockList(s));
    if (seen.size() > 1) {
      s.msg.Actor->Send("Done.");
      return;
    }
    // Stands in for another command that moves the actor while this one waits for a lock.
    has::Inventory& to = World::InventoryOf(yard);
    // This run holds the hall but not the yard, so the yard is locked by hand around the move.
    to.Lock();
    s.where->Move(alice, to);
    to.Unlock();
    // Asking for one more lock forces another round, which then finds Alice elsewhere. The lock
    // asked for here must not survive the restart: the last run sees the yard alone.
    s.AddLock(exitOf(s, attr::East));
  });

  state s(alice);
  EXPECT_EQ(rounds(s, "work"), 4);
  has::Inventory* yardInventory = &World::InventoryOf(yard);
  EXPECT_THAT(seen, ElementsAre(&World::InventoryOf(hall), yardInventory));
  EXPECT_THAT(seenLocks.back(), ElementsAre(yardInventory));
  EXPECT_EQ(world.Output(alice), toActor("\033[0mDone.\n"));
}

// POKE names a player here as the participant and tells all three roles.
class DeliveryTest : public EngineTest {
 protected:
  // The first word must name someone present, since the search result is used without a check and
  // at(0) throws when there is no word. Setting s.participant is what gives that person the
  // second-person text instead of the observers' one.
  const ScopedHandler poke{{"POKE"}, [](state& s) {
                             const attr::ThingPtr target = s.where->Search(s.words.at(0));
                             s.participant = target;
                             s.msg.Actor->SendGood("You poke ", nameOf(target), ".");
                             s.msg.Participant->SendInfo(nameOf(s.actor), " pokes you.");
                             message::SendInfo(s.msg.Observer, nameOf(s.actor), " pokes ",
                                               nameOf(target), ".");
                           }};
  // Carol is the plain onlooker, neither actor nor target, so her output shows what the observers'
  // buffer carried.
  attr::ThingPtr carol = world.Player("Carol", hall);
};

TEST_F(DeliveryTest, ActorParticipantAndObserversEachGetTheirOwnBuffer) {
  const attr::ThingPtr rat = world.Container("rat", hall);  // no Player: receives nothing
  World::Parse(alice, "poke bob");
  EXPECT_EQ(world.Output(alice), toActor("\033[32mYou poke Bob.\n"));
  EXPECT_EQ(world.Output(bob), toOther("\033[33mAlice pokes you.\n"));
  EXPECT_EQ(world.Output(carol), toOther("\033[33mAlice pokes Bob.\n"));
}

// Alice, Bob and Carol make three players in the hall against a limit of 2. The limit cuts off
// observers only; actor and participant still read their own messages.
TEST_F(DeliveryTest, CrowdedObserversHearNothing) {
  config::Inventory.CrowdSize = 2;
  World::Parse(alice, "poke bob");
  EXPECT_EQ(world.Output(alice), toActor("\033[32mYou poke Bob.\n"));
  EXPECT_EQ(world.Output(bob), toOther("\033[33mAlice pokes you.\n"));
  EXPECT_EQ(world.Output(carol), "");
}

// Erin's garden adjoins the hall just as the yard does, but the handler never locks it, so no
// message reaches her. The yard's text goes through its own buffer, the hall's through Observer.
TEST_F(DeliveryTest, NeighbourHearsOnlyWhenLocked) {
  const attr::ThingPtr dave = world.Player("Dave", yard);
  const attr::ThingPtr erin = world.Player("Erin", garden);
  const ScopedHandler shout({"SHOUT"}, [](state& s) {
    has::Inventory* north = exitOf(s, attr::North);
    if (!s.CanLock(north)) return s.AddLock(north);
    s.msg.Actor->Send("You shout.");
    message::SendInfo(s.msg.Observer, "Alice shouts.");
    s.msg.Observers.Find(north)->SendInfo("Someone shouts to the south.");
  });
  World::Parse(alice, "shout");
  EXPECT_EQ(world.Output(dave), toOther("\033[33mSomeone shouts to the south.\n"));
  EXPECT_EQ(world.Output(bob), toOther("\033[33mAlice shouts.\n"));
  EXPECT_EQ(world.Output(erin), "");
}

// Alice belongs to no inventory after this. The blank line is tried as well because it would
// otherwise earn her a prompt.
TEST_F(DeliveryTest, PlayerOutOfTheWorldRunsNothing) {
  has::Inventory& here = World::InventoryOf(hall);
  here.Disable(alice);
  here.Remove(alice);
  World::Parse(alice, "poke bob");
  World::Parse(alice, "");
  EXPECT_EQ(world.Output(alice), "");
  EXPECT_EQ(world.Output(bob), "");
}

TEST_F(DeliveryTest, LocationRunsScriptsWithItsOwnInventoryLocked) {
  std::vector<std::vector<has::Inventory*>> seenLocks;
  std::vector<has::Inventory*> seenWhere;
  const ScopedHandler ping({"$PING"}, [&](state& s) {
    seenLocks.push_back(lockList(s));
    seenWhere.push_back(s.where.get());
    s.ok = true;
  });
  EXPECT_EQ(World::Script(hall, "$ping"), "$PING");
  // One handler run, in the round that holds the hall's own inventory; a location stands in
  // no inventory of its own.
  EXPECT_THAT(seenLocks, ElementsAre(ElementsAre(&World::InventoryOf(hall))));
  EXPECT_THAT(seenWhere, ElementsAre(nullptr));
}

// The pebble's own container still holds it, so the engine has to follow the chain outwards to
// find that the bag is nowhere. Putting the bag in the hall and repeating the same line gives one
// call, which shows that the earlier silence came from the place and not from the handler.
TEST_F(DeliveryTest, ThingsInsideWhatIsOutOfTheWorldRunNothing) {
  int calls = 0;
  const ScopedHandler ping({"PING"}, [&](state& s) {
    ++calls;
    s.ok = true;
  });
  // A bag taken out of the world: whoever took it out holds it alone, so what is inside it
  // must not lock it or act.
  const attr::ThingPtr bag = world.Container("bag", yard);
  const attr::ThingPtr pebble = world.Item("pebble", bag);
  World::InventoryOf(yard).Disable(bag);
  World::InventoryOf(yard).Remove(bag);
  World::Parse(pebble, "ping");
  World::Script(bag, "ping");
  EXPECT_EQ(calls, 0);

  World::InventoryOf(hall).Add(bag);
  World::InventoryOf(hall).Enable(bag);
  World::Parse(pebble, "ping");
  EXPECT_EQ(calls, 1);
}

class NestedTest : public DeliveryTest {
 protected:
  // ECHO tells the actor and the observers; every other command nests one more.
  const ScopedHandler echo{{"ECHO"}, [](state& s) {
                             s.msg.Actor->Send("echo");
                             message::Send(s.msg.Observer, "echo heard");
                             s.ok = true;
                           }};
};

// The first flag of script is the actor's. In the last case scriptAll runs inside scriptNone and
// still says nothing, so an inner command cannot undo the silence of an outer one; "after" is
// heard because the outer buffers come back when the nested command ends.
TEST_F(NestedTest, FlagsChooseWhoHearsAndSilenceOnlyDeepens) {
  struct nestCase {
    std::string_view name;
    std::function<void(state&)> outer;
    std::string actor;
    std::string observer;
  };
  const std::string echoActor = "\033[0mecho\n";
  const std::string echoObserver = "\033[0mecho heard\n";
  const std::vector<nestCase> cases{
      {"all", [](state& s) { s.scriptAll("echo"); }, toActor(echoActor), toOther(echoObserver)},
      {"none", [](state& s) { s.scriptNone("echo"); }, std::string(prompt), ""},
      {"actor only", [](state& s) { s.script(true, false, false, "echo"); }, toActor(echoActor),
       ""},
      {"loud inside quiet",
       [](state& s) {
         s.scriptNone("inner");
         s.msg.Actor->Send("after");
       },
       toActor("\033[0mafter\n"), ""},
  };
  const ScopedHandler inner({"INNER"}, [](state& s) { s.scriptAll("echo"); });
  for (const nestCase& c : cases) {
    // OUTER is registered anew for each case and goes away at the end of the loop body, so the
    // next case can use the same name.
    const ScopedHandler outer({"OUTER"}, c.outer);
    World::Parse(alice, "outer");
    EXPECT_EQ(world.Output(alice), c.actor) << c.name;
    EXPECT_EQ(world.Output(carol), c.observer) << c.name;
  }
}

// The state is shared with the nested command, so cmd, words and scripting must be put back
// afterwards. Only ok is left as the nested command's answer: false after the unknown one, true
// after the blank one, hence true && !false at the end.
TEST_F(NestedTest, NestedCommandRestoresTheOuterOneAndAnswersOk) {
  std::vector<std::string> after;
  bool nestedOk = true;
  const ScopedHandler outer({"OUTER"}, [&](state& s) {
    s.scriptNone("unknown", "word");
    nestedOk = s.ok;
    after = s.words;
    after.push_back(s.cmd);
    after.push_back(s.scripting ? "scripting" : "typed");
    // Since tokenizing a blank line leaves cmd alone, OUTER could be dispatched again here and
    // nest without end.
    s.scriptNone("");  // the empty command, not this one again
    s.ok = s.ok && !nestedOk;
  });
  state s(alice);
  rounds(s, "outer one two");
  EXPECT_FALSE(nestedOk);
  EXPECT_TRUE(s.ok);
  EXPECT_THAT(after, ElementsAre("ONE", "TWO", "OUTER", "typed"));
  EXPECT_EQ(world.Output(alice), prompt);  // the silent "Eh?" stayed silent
}

TEST_F(NestedTest, LockAskedForInsideANestedCommandRerunsTheWholeCommand) {
  const attr::ThingPtr dave = world.Player("Dave", yard);
  int outerCalls = 0;
  const ScopedHandler peek({"PEEK"}, [](state& s) {
    has::Inventory* north = exitOf(s, attr::North);
    if (!s.CanLock(north)) return s.AddLock(north);
    s.msg.Observers.Find(north)->Send("Someone peeks in.");
    s.ok = true;
  });
  const ScopedHandler outer({"OUTER"}, [&](state& s) {
    ++outerCalls;
    // A nested command cannot make its caller return, so the caller compares lock counts. In the
    // first run the count goes from 1 to 2 when PEEK asks for the yard, and OUTER stops; in the
    // second it stays at 2 and OUTER finishes.
    const std::size_t before = s.locks.size();
    s.scriptAll("peek");
    if (s.locks.size() != before) return;
    s.msg.Actor->Send("You peek.");
  });
  World::Parse(alice, "outer");
  EXPECT_EQ(outerCalls, 2);
  EXPECT_EQ(world.Output(alice), toActor("\033[0mYou peek.\n"));
  EXPECT_EQ(world.Output(dave), toOther("\033[0mSomeone peeks in.\n"));
}

// While Bob acts, the actor's text goes to him, with a leading line feed because he typed nothing.
// Alice is not counted among the observers, so she gets just her prompt, while Carol reads "Bob
// waves."
TEST_F(NestedTest, AsParticipantSwapsActorAndBuffers) {
  const ScopedHandler wave({"WAVE"}, [](state& s) {
    s.msg.Actor->SendGood("You wave.");
    message::SendInfo(s.msg.Observer, nameOf(s.actor), " waves.");
  });
  const ScopedHandler make({"MAKE"}, [this](state& s) {
    s.asParticipant("wave");  // nobody yet: nothing happens
    s.participant = bob;
    s.asParticipant("wave");
  });
  World::Parse(alice, "make");
  EXPECT_EQ(world.Output(alice), prompt);
  EXPECT_EQ(world.Output(bob), toOther("\033[32mYou wave.\n"));
  EXPECT_EQ(world.Output(carol), toOther("\033[33mBob waves.\n"));
}

// BOOM throws in its second run, when both the hall and the yard are held. Bob's SHOUT needs the
// same two, so it can finish only if the exception released both on its way out of Parse.
TEST_F(EngineTest, ExceptionLetsEveryLockGo) {
  const ScopedHandler boom({"BOOM"}, [](state& s) {
    has::Inventory* north = exitOf(s, attr::North);
    if (!s.CanLock(north)) return s.AddLock(north);
    throw std::runtime_error("handler failed");
  });
  const ScopedHandler shout({"SHOUT"}, [](state& s) {
    has::Inventory* north = exitOf(s, attr::North);
    if (!s.CanLock(north)) return s.AddLock(north);
    s.msg.Actor->Send("You shout.");
  });
  EXPECT_THROW(World::Parse(alice, "boom"), std::runtime_error);
  // Both locks must be free again: another task takes them within a moment.
  auto other = std::async(std::launch::async, [&] { World::Parse(bob, "shout"); });
  // The bounded wait turns a lock left behind into a test failure, and Bob's output is read only
  // once the task is done. The future is declared after the handlers and its destructor waits for
  // the task, so SHOUT stays registered while the task uses it.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(world.Output(bob), toActor("\033[0mYou shout.\n"));
}

}  // namespace
}  // namespace cmd
