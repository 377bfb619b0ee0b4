/*
 * Exercises inventories, the Locate that tells a Thing where it is and where it came from, and the
 * numbering of inventory locks. A Thing enters an inventory disabled through Add, and Enable then
 * sorts it into players, contents or scenery; on the way out Disable has to come before Remove.
 * NewInventory with a list does the adding and enabling in one go. Lock identifiers and the crowd
 * size are shared by the whole process, so the tests compare identifiers relative to each other
 * and put the configuration back after changing it.
 */
#include "attr/inventory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "attr/alias.h"
#include "attr/internal/registry.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/narrative.h"
#include "attr/thing.h"
#include "config/config.h"
#include "config/testing.h"
#include "has/reset.h"
#include "recordjar/record.h"
#include "support/attr_fakes.h"

namespace attr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Offers the capability C and nothing else: what the inventory asks of players is only
// whether they are one.
template <has::Capability C>
class Probe : public virtual has::Attribute {
 public:
  // Tied to the type, so the capability can be read without having an object.
  static constexpr has::Capability capability = C;
};
// A complete attribute around Probe whose remaining methods do nothing. Marshal returns a field
// without a name and Unmarshal returns no attribute, so a marker is never read from a record.
template <has::Capability C>
class Marker final : public Kind<Probe<C>> {
 public:
  Marker() : Kind<Probe<C>>(false) {}
  has::AttributePtr Copy() const override { return std::make_shared<Marker>(); }
  text::tree::Node* Dump(text::tree::Node* node) const override { return node; }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "attr::Marker"; }
};
using PlayerMark = Marker<has::Capability::Player>;

using testing_support::FakeReset;

// Neither a player nor scenery, so Enable puts it among the contents. Even with no aliases given
// it can be found by its UID, which the Alias attribute adds.
ThingPtr item(std::string name, std::initializer_list<std::string_view> aliases = {}) {
  return Thing::New({NewName(std::move(name)), NewAlias(aliases)});
}
// The mark alone makes it a player. It has no Alias, so a test that searches for a player builds
// its own Thing.
ThingPtr player(std::string name) {
  return Thing::New({NewName(std::move(name)), std::make_shared<PlayerMark>()});
}
// The Narrative attribute is what sorts it into the scenery list.
ThingPtr scenery(std::string name, std::initializer_list<std::string_view> aliases = {}) {
  return Thing::New({NewName(std::move(name)), NewAlias(aliases), NewNarrative()});
}
// A Thing holding `inventory`.
ThingPtr holder(std::string name, std::shared_ptr<Inventory> inventory, bool isPlayer = false) {
  // Built as a vector because the player mark is added only on request. The caller usually keeps
  // its own pointer to the inventory so that it can go on working with it after the Thing has
  // taken a share.
  std::vector<AttributePtr> attributes{NewName(std::move(name)), std::move(inventory)};
  if (isPlayer) attributes.push_back(std::make_shared<PlayerMark>());
  return Thing::New(std::move(attributes));
}
// Gives nullptr both for a Thing that has no Locate and for one whose Locate names no inventory,
// since the absent Locate answers nullptr as well.
has::Inventory* whereOf(const ThingPtr& thing) {
  return FindLocate(*thing).Where();
}

TEST(InventoryTest, EnableSortsIntoListsOldestFirst) {
  ThingPtr lamp = item("a lamp");
  ThingPtr rope = item("a rope");
  ThingPtr bob = player("Bob");
  ThingPtr tree = scenery("a tree");
  // Qualifies for two lists, as a player and as scenery, to show which one wins.
  ThingPtr ghost = Thing::New({NewName("a ghost"), std::make_shared<PlayerMark>(), NewNarrative()});
  auto inv = NewInventory({lamp, rope, bob, tree, ghost});

  EXPECT_THAT(inv->Contents(), ElementsAre(lamp, rope));
  EXPECT_THAT(inv->Players(), ElementsAre(bob, ghost));  // a player first, scenery second
  EXPECT_THAT(inv->Narratives(), ElementsAre(tree));
  // The three lists one after another, players, contents, scenery, each oldest first. This differs
  // from the order given to NewInventory, where Bob came third.
  EXPECT_THAT(inv->Everything(), ElementsAre(bob, ghost, lamp, rope, tree));
  EXPECT_THAT(inv->Disabled(), IsEmpty());
  for (const ThingPtr& t : inv->Everything()) EXPECT_EQ(whereOf(t), inv.get());

  // The returned lists are the caller's own.
  std::vector<ThingPtr> contents = inv->Contents();
  contents.clear();
  EXPECT_EQ(inv->Contents().size(), 2u);
}

TEST(InventoryTest, AddedButNotEnabledIsOutOfPlay) {
  auto inv = NewInventory();
  ThingPtr lamp = item("a lamp", {"LAMP"});
  inv->Add(lamp);
  // Where is set by Add already, so a Thing can know its place while searches and lists there
  // still ignore it.
  EXPECT_EQ(whereOf(lamp), inv.get());
  EXPECT_THAT(inv->Everything(), IsEmpty());
  EXPECT_EQ(inv->Search("LAMP"), nullptr);
  EXPECT_EQ(inv->List(), "It is empty.");
  // Disabled Things have a search of their own, which is how code reaches them before they are
  // enabled.
  EXPECT_EQ(inv->SearchDisabled("LAMP"), lamp);
  EXPECT_THAT(inv->Disabled(), ElementsAre(lamp));

  inv->Enable(lamp);
  EXPECT_THAT(inv->Contents(), ElementsAre(lamp));
  inv->Enable(lamp);  // not disabled: nothing happens
  EXPECT_THAT(inv->Contents(), ElementsAre(lamp));
  inv->Disable(lamp);
  // Disable does not take the Thing out of the inventory, it only goes back to the disabled list.
  EXPECT_THAT(inv->Contents(), IsEmpty());
  EXPECT_THAT(inv->Disabled(), ElementsAre(lamp));

  // A second Add keeps the one Locate the Thing already has.
  auto other = NewInventory();
  other->Add(item("x"));
  EXPECT_EQ(lamp->FindAttrs<has::Locate>().size(), 1u);
}

TEST(InventoryTest, DisableTakesPlayersAndSceneryFromTheirOwnLists) {
  ThingPtr bob = player("Bob");
  ThingPtr tree = scenery("a tree");
  ThingPtr lamp = item("a lamp");
  auto inv = NewInventory({bob, tree, lamp});
  inv->Disable(bob);
  inv->Disable(tree);
  EXPECT_THAT(inv->Players(), IsEmpty());
  EXPECT_THAT(inv->Narratives(), IsEmpty());
  EXPECT_THAT(inv->Contents(), ElementsAre(lamp));
  // The disabled list is shared by all kinds and kept in the order of disabling. The kind is not
  // lost, as it follows from the Thing's attributes.
  EXPECT_THAT(inv->Disabled(), ElementsAre(bob, tree));
}

TEST(InventoryTest, RemoveTakesOnlyDisabledThingsOut) {
  ThingPtr lamp = item("a lamp");
  ThingPtr rope = item("a rope");
  auto inv = NewInventory({lamp, rope});

  // Remove acts only on the disabled list, so this call has to come first.
  inv->Disable(lamp);
  inv->Remove(lamp);
  EXPECT_THAT(inv->Disabled(), IsEmpty());
  EXPECT_EQ(whereOf(lamp), nullptr);
  // Remove gives up the inventory's hold and clears Where but does not free the Thing, which may
  // be put somewhere else afterwards.
  EXPECT_FALSE(lamp->Freed());

  // An enabled Thing stays in its list, and still knows where it is.
  inv->Remove(rope);
  EXPECT_THAT(inv->Contents(), ElementsAre(rope));
  EXPECT_EQ(whereOf(rope), inv.get());

  // Removing a Thing that is somewhere else leaves it there.
  auto other = NewInventory();
  ThingPtr stone = item("a stone");
  other->Add(stone);
  inv->Remove(stone);
  // Remove has to find the Thing in its own disabled list before it touches Where. Clearing it
  // regardless would leave the stone held by `other` while claiming to be nowhere.
  EXPECT_EQ(whereOf(stone), other.get());
  EXPECT_THAT(other->Disabled(), ElementsAre(stone));
}

TEST(InventoryTest, MoveKeepsTheListKindAndMakesTheNewestEntry) {
  ThingPtr lamp = item("a lamp");
  ThingPtr bob = player("Bob");
  ThingPtr tree = scenery("a tree");
  ThingPtr hidden = item("a hidden key");
  auto from = NewInventory({lamp, bob, tree});
  // Left disabled on purpose: the move must carry it over to the other disabled list and not bring
  // it into play.
  from->Add(hidden);
  ThingPtr rope = item("a rope");
  ThingPtr amy = player("Amy");
  ThingPtr bush = scenery("a bush");
  ThingPtr coin = item("a coin");
  auto to = NewInventory({rope, amy, bush});
  to->Add(coin);

  // One call moves a Thing of any kind, enabled or not. Each target list already holds one entry,
  // so the checks below can see that the newcomer goes behind it.
  for (const ThingPtr& t : {lamp, bob, tree, hidden}) from->Move(t, *to);
  EXPECT_THAT(from->Everything(), IsEmpty());
  EXPECT_THAT(from->Disabled(), IsEmpty());
  EXPECT_THAT(to->Contents(), ElementsAre(rope, lamp));
  EXPECT_THAT(to->Players(), ElementsAre(amy, bob));
  EXPECT_THAT(to->Narratives(), ElementsAre(bush, tree));
  EXPECT_THAT(to->Disabled(), ElementsAre(coin, hidden));
  for (const ThingPtr& t : {lamp, bob, tree, hidden}) EXPECT_EQ(whereOf(t), to.get());

  // Not here, the same inventory, the absent inventory, none: nothing changes.
  from->Move(rope, *to);
  // Taking the rope out and adding it again would make it the newest entry. The order rope, lamp
  // checked below shows that it is left where it is.
  to->Move(rope, *to);
  // The absent inventory holds nothing, so a Thing moved there would be lost; the move is refused
  // and the rope stays.
  to->Move(rope, Inventory::Absent());
  to->Move(nullptr, *from);
  EXPECT_THAT(to->Contents(), ElementsAre(rope, lamp));
  EXPECT_EQ(whereOf(rope), to.get());
  EXPECT_THAT(Inventory::Absent().Everything(), IsEmpty());
}

TEST(InventoryTest, SearchWalksPlayersContentsSceneryOldestFirst) {
  ThingPtr oldBox = item("an old box", {"BOX"});
  ThingPtr newBox = item("a new box", {"BOX"});
  ThingPtr boxTree = scenery("a box tree", {"BOX", "TREE"});
  ThingPtr tree = scenery("a tree", {"TREE"});
  ThingPtr bob =
      Thing::New({NewName("Bob"), NewAlias({"BOB", "BOX"}), std::make_shared<PlayerMark>()});
  // The box tree is the oldest of the four, yet "BOX" finds the old box, because all contents are
  // looked at before any scenery. Age decides only within a list, which is why "TREE" finds the
  // box tree.
  auto inv = NewInventory({boxTree, oldBox, newBox, tree});
  EXPECT_EQ(inv->Search("BOX"), oldBox);
  EXPECT_EQ(inv->Search("TREE"), boxTree);
  EXPECT_EQ(inv->Search("box"), nullptr);  // aliases are matched exactly
  EXPECT_EQ(inv->Search(newBox->UID()), newBox);
  inv->Add(bob);
  inv->Enable(bob);
  // Bob was added last but is a player, and players are searched first.
  EXPECT_EQ(inv->Search("BOX"), bob);

  recordjar::Record record;
  // The reference is given by way of a record, so this Thing is made empty and then unmarshaled.
  record.Set("REF", "LAMP");
  ThingPtr lamp = Thing::New();
  lamp->Unmarshal(-1, record);
  inv->Add(lamp);
  EXPECT_EQ(inv->SearchByRef("LAMP"), nullptr);  // disabled
  inv->Enable(lamp);
  EXPECT_EQ(inv->SearchByRef("LAMP"), lamp);
  // References are compared exactly, with no folding of case.
  EXPECT_EQ(inv->SearchByRef("lamp"), nullptr);
}

TEST(InventoryTest, AbsentInventoryAnswersNeutrally) {
  Inventory& absent = Inventory::Absent();
  EXPECT_FALSE(absent.Found());
  EXPECT_EQ(absent.Search("X"), nullptr);
  EXPECT_EQ(absent.SearchDisabled("X"), nullptr);
  EXPECT_EQ(absent.SearchByRef("X"), nullptr);
  // Differs from a real inventory with nothing in it, which says "It is empty."
  EXPECT_EQ(absent.List(), "");
  EXPECT_FALSE(absent.Crowded());
  EXPECT_FALSE(absent.Occupied());
  EXPECT_FALSE(absent.Carried());
  EXPECT_TRUE(absent.Empty());
  // Returning itself means that a caller always gets a valid reference from Outermost.
  EXPECT_EQ(&absent.Outermost(), &absent);
  EXPECT_EQ(absent.Copy().get(), &absent);
  EXPECT_EQ(absent.ShallowCopy().get(), &absent);
  absent.Add(item("a lamp"));  // ignored: the absent object holds nothing
  EXPECT_THAT(absent.Disabled(), IsEmpty());
  // Free must leave the shared absent object usable, as the lookup on the next line still hands it
  // out.
  absent.Free();
  EXPECT_EQ(&FindInventory(*Thing::New()), &absent);
}

TEST(InventoryTest, ListTexts) {
  // `narrativeOwner` makes the owner scenery. An empty container then says nothing at all, where
  // an ordinary one says that it is empty.
  struct Case {
    std::string label;
    std::vector<ThingPtr> things;
    bool narrativeOwner;
    std::string text;
  } cases[] = {
      {"empty", {}, false, "It is empty."},
      {"empty scenery", {}, true, ""},
      {"one", {item("a lamp")}, false, "It contains a lamp."},
      {"unnamed", {Thing::New()}, false, "It contains Something."},
      {"two", {item("a lamp"), item("The Rope")}, false, "It contains:\n  a lamp\n  The Rope"},
      {"players first",
       {item("a lamp"), player("Bob"), item("a rope")},
       false,
       "It contains:\n  Bob\n  a lamp\n  a rope"},
      {"scenery is not listed", {scenery("a tree"), item("a lamp")}, false, "It contains a lamp."},
      {"only scenery", {scenery("a tree")}, false, "It is empty."},
  };
  for (Case& c : cases) {
    // A single visible thing is put into the sentence, while two or more go on lines of their own
    // indented by two spaces. Names are used as they are, so "The Rope" keeps its capital.
    auto inv = NewInventory(c.things);
    // Kept in a variable although only the inventory is asked, because List depends on what the
    // owner is and the owner has to be alive during the call.
    ThingPtr owner = c.narrativeOwner ? Thing::New({inv, NewNarrative()}) : Thing::New({inv});
    EXPECT_EQ(inv->List(), c.text) << c.label;
  }
  auto inv = NewInventory({item("a lamp")});
  inv->Add(item("a hidden key"));
  EXPECT_EQ(inv->List(), "It contains a lamp.");
}

TEST(InventoryTest, CrowdedOccupiedEmpty) {
  // The crowd size is global, so start from the known value whatever ran before.
  config::ResetDefaults();
  auto inv = NewInventory({item("a lamp"), scenery("a tree")});
  // Only players occupy a place; a lamp and a tree do not.
  EXPECT_FALSE(inv->Occupied());
  for (int i = 0; i < 10; ++i) {
    ThingPtr p = player("P" + std::to_string(i));
    inv->Add(p);
    inv->Enable(p);
  }
  EXPECT_TRUE(inv->Occupied());
  EXPECT_FALSE(inv->Crowded());  // exactly CrowdSize players
  ThingPtr eleventh = player("P10");
  inv->Add(eleventh);
  EXPECT_FALSE(inv->Crowded());  // disabled players do not count
  inv->Enable(eleventh);
  EXPECT_TRUE(inv->Crowded());
  // The limit is looked up at each call and not stored in the inventory. With eleven players, 11 >
  // 10 was crowded and 11 > 11 is not.
  config::Inventory.CrowdSize = 11;
  EXPECT_FALSE(inv->Crowded());
  // The checks above do not end the test when they fail, so the default is restored in that case
  // too.
  config::ResetDefaults();

  // Empty ignores scenery and disabled Things but counts players, so it can be true for an
  // inventory that still holds something.
  EXPECT_TRUE(NewInventory({scenery("a tree")})->Empty());
  EXPECT_FALSE(NewInventory({item("a lamp")})->Empty());
  EXPECT_FALSE(NewInventory({player("Bob")})->Empty());
  auto hidden = NewInventory();
  hidden->Add(item("a key"));
  EXPECT_TRUE(hidden->Empty());
}

// A location holding a player who carries a bag with a box in it, and a chest on the floor.
class NestingTest : public ::testing::Test {
 protected:
  // The inventories are declared before the Things because members are initialized in this order
  // and each holder below takes a share of its inventory.
  std::shared_ptr<Inventory> roomInv = NewInventory();
  std::shared_ptr<Inventory> bobInv = NewInventory();
  std::shared_ptr<Inventory> bagInv = NewInventory();
  std::shared_ptr<Inventory> boxInv = NewInventory();
  std::shared_ptr<Inventory> chestInv = NewInventory();
  ThingPtr room = holder("a room", roomInv);
  ThingPtr bob = holder("Bob", bobInv, true);
  ThingPtr bag = holder("a bag", bagInv);
  ThingPtr box = holder("a box", boxInv);
  ThingPtr chest = holder("a chest", chestInv);
  ThingPtr coin = item("a coin");

  // Builds the chain coin in box in bag in Bob in room, with the chest beside Bob. Nothing is
  // nested until this runs, as the holders start out with empty inventories.
  void SetUp() override {
    place(roomInv, bob);
    place(bobInv, bag);
    place(bagInv, box);
    place(boxInv, coin);
    place(roomInv, chest);
  }
  // Frees the room with the chest in it. Players are not freed along with a place, so Bob and the
  // bag he carries last as long as the pointers in this fixture.
  void TearDown() override { room->Free(); }
  // Add has to come first, as Enable does nothing for a Thing that is not in the disabled list.
  static void place(const std::shared_ptr<Inventory>& inv, const ThingPtr& thing) {
    inv->Add(thing);
    inv->Enable(thing);
  }
};

TEST_F(NestingTest, CarriedAndOutermost) {
  // Carried asks the owner first and then goes outwards, so Bob's own inventory counts. For the
  // box the walk goes box, bag, Bob and stops at the player; for the chest it ends at the room
  // without meeting one.
  EXPECT_TRUE(bobInv->Carried());
  EXPECT_TRUE(bagInv->Carried());
  EXPECT_TRUE(boxInv->Carried());
  EXPECT_FALSE(chestInv->Carried());
  EXPECT_FALSE(roomInv->Carried());
  // Outermost does not stop at a player: from the box it passes the bag and Bob and ends at the
  // room.
  EXPECT_EQ(&boxInv->Outermost(), roomInv.get());
  EXPECT_EQ(&chestInv->Outermost(), roomInv.get());
  EXPECT_EQ(&roomInv->Outermost(), roomInv.get());

  // Dropping the bag: it is no longer carried, its box neither.
  bobInv->Move(bag, *roomInv);
  EXPECT_FALSE(bagInv->Carried());
  // Nothing about the box itself was changed. The answer follows from the current chain of owners,
  // so moving the bag is enough.
  EXPECT_FALSE(boxInv->Carried());
  EXPECT_EQ(&boxInv->Outermost(), roomInv.get());
  // An inventory without an owner is outermost and carried by nobody.
  auto loose = NewInventory();
  EXPECT_FALSE(loose->Carried());
  EXPECT_EQ(&loose->Outermost(), loose.get());
}

TEST_F(NestingTest, ContainersInsideEachOtherDoNotHang) {
  // Only a broken world file can do this; the walks must still end.
  bagInv->Move(box, *chestInv);
  // Takes the coin out of the box, so that in the end the circle consists of the bag and the box
  // alone.
  boxInv->Move(coin, *bagInv);
  bobInv->Move(bag, *roomInv);
  // Disabled before the move because a move keeps that state and Remove accepts only disabled
  // Things. Without this step, and the same one for the box, the circle could not be broken at the
  // end.
  roomInv->Disable(bag);
  roomInv->Move(bag, *boxInv);
  chestInv->Disable(box);
  chestInv->Move(box, *bagInv);  // bag holds box, box holds bag
  EXPECT_FALSE(bagInv->Carried());
  has::Inventory& outer = bagInv->Outermost();
  // A circle has no outermost member, so either one will do. What matters is that the walk comes
  // back.
  EXPECT_TRUE(&outer == bagInv.get() || &outer == boxInv.get());
  // Break the circle so that the Things can go.
  bagInv->Remove(box);
  boxInv->Remove(bag);
}

TEST(InventoryTest, LockIdentifiersCountUpInOrderOfMaking) {
  auto first = NewInventory();
  auto second = NewInventory();
  // Both numbers come from one counter for the whole process, so this holds only while nothing
  // else takes a number in between.
  EXPECT_EQ(second->LockID(), first->LockID() + 1);
  internal::BRL brl;
  // A BRL draws from the same counter as the inventories, so its identifier cannot equal one of
  // theirs.
  EXPECT_EQ(brl.LockID(), second->LockID() + 1);
  // Copies and shallow copies get their own.
  EXPECT_EQ(std::dynamic_pointer_cast<Inventory>(first->Copy())->LockID(), brl.LockID() + 1);
  // The order of these two checks matters: the copy above took the number after the BRL's, so this
  // one gets the next. Each copy must use up exactly one.
  EXPECT_EQ(std::dynamic_pointer_cast<Inventory>(first->ShallowCopy())->LockID(), brl.LockID() + 2);
  // The absent inventory has the largest possible value and takes nothing from the counter, so it
  // would come last wherever identifiers are put in order.
  EXPECT_EQ(Inventory::Absent().LockID(), std::numeric_limits<std::uint64_t>::max());

  first->Lock();
  first->Unlock();
  first->Lock();  // it was given back
  first->Unlock();
}

TEST(InventoryTest, LockIdentifiersAreDistinctAcrossThreads) {
  constexpr int threads = 8;
  constexpr int each = 1000;
  // Sized before the threads start, so the outer vector never moves and each worker writes only to
  // its own entry. That makes a lock unnecessary.
  std::vector<std::vector<std::uint64_t>> got(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the worker runs.
    workers.emplace_back([&got, t] {
      for (int i = 0; i < each; ++i) got[t].push_back(internal::nextLockID());
    });
  }
  // All workers have to be done before their results are read.
  for (std::thread& w : workers) w.join();
  std::set<std::uint64_t> all;
  for (const auto& ids : got) all.insert(ids.begin(), ids.end());
  // A set drops duplicates, so it reaches 8 * 1000 = 8000 entries only if no number was handed out
  // twice.
  EXPECT_EQ(all.size(), std::size_t{threads * each});
  // Checks for gaps as well: were the smallest 5, the largest would have to be 8004, as 8004 - 5 +
  // 1 = 8000.
  EXPECT_EQ(*all.rbegin() - *all.begin() + 1, std::size_t{threads * each});
}

TEST(InventoryTest, CopyHoldsDeepCopiesAndNoPlayers) {
  ThingPtr lamp = item("a lamp", {"LAMP"});
  ThingPtr tree = scenery("a tree");
  ThingPtr bob = player("Bob");
  auto pouchInv = NewInventory({item("a coin", {"COIN"})});
  ThingPtr pouch = holder("a pouch", pouchInv);
  ThingPtr key = item("a key", {"KEY"});
  auto inv = NewInventory({lamp, tree, bob, pouch});
  // Added but not enabled, to see that the copy keeps it disabled.
  inv->Add(key);
  ThingPtr chest = holder("a chest", inv);

  ThingPtr copy = chest->DeepCopy();
  // The reference form of dynamic_cast throws if the copy holds some other kind of inventory, so
  // the test cannot go on with a wrong one.
  auto& copied = dynamic_cast<Inventory&>(FindInventory(*copy));
  EXPECT_NE(&copied, inv.get());
  EXPECT_NE(copied.LockID(), inv->LockID());
  EXPECT_THAT(copied.Players(), IsEmpty());
  // Lamp and pouch. This has to be an ASSERT because the checks below index into the list.
  ASSERT_EQ(copied.Contents().size(), 2u);
  // In the original's order, oldest first.
  EXPECT_EQ(FindName(*copied.Contents()[0]).NameText(""),
            FindName(*inv->Contents()[0]).NameText(""));
  EXPECT_EQ(FindName(*copied.Contents()[1]).NameText(""),
            FindName(*inv->Contents()[1]).NameText(""));
  ASSERT_EQ(copied.Narratives().size(), 1u);
  ASSERT_EQ(copied.Disabled().size(), 1u);
  // Bob is left out of this set because he is not copied at all; the check on Players covers him.
  std::set<std::string> originals{lamp->UID(), tree->UID(), pouch->UID(), key->UID()};
  for (const ThingPtr& t : copied.Everything()) {
    EXPECT_EQ(originals.count(t->UID()), 0u) << t->UID();
    // Copies must be placed in the new inventory. A Locate taken over unchanged would still name
    // the original.
    EXPECT_EQ(whereOf(t), &copied);
  }
  EXPECT_EQ(FindName(*copied.Search("LAMP")).NameText(""), "a lamp");
  // The key is found among the disabled and is placed in the copy, just like the enabled Things.
  EXPECT_EQ(whereOf(copied.SearchDisabled("KEY")), &copied);
  // The pouch inside is copied with its coin.
  ThingPtr pouchCopy;
  for (const ThingPtr& t : copied.Contents()) {
    // The pouch is the only one of the two with an inventory; for the lamp the lookup gives the
    // absent one, whose Found is false.
    if (FindInventory(*t).Found()) pouchCopy = t;
  }
  ASSERT_NE(pouchCopy, nullptr);
  ThingPtr coinCopy = FindInventory(*pouchCopy).Search("COIN");
  ASSERT_NE(coinCopy, nullptr);
  // The coin has to be a new Thing too. Sharing it would leave one coin held by two pouches.
  EXPECT_NE(coinCopy, pouchInv->Search("COIN"));
  EXPECT_EQ(whereOf(coinCopy), &FindInventory(*pouchCopy));

  // A shallow copy of the container holds nothing and has a lock of its own.
  ThingPtr empty = chest->Copy();
  has::Inventory& shallow = FindInventory(*empty);
  EXPECT_TRUE(shallow.Found());
  EXPECT_THAT(shallow.Everything(), IsEmpty());
  EXPECT_THAT(shallow.Disabled(), IsEmpty());
  EXPECT_NE(shallow.LockID(), inv->LockID());
  EXPECT_THAT(inv->Contents(), ElementsAre(lamp, pouch));  // the source is untouched
  chest->Free();
  copy->Free();
}

TEST(InventoryTest, FreeFreesWhatItHoldsButThePlayers) {
  ThingPtr lamp = item("a lamp");
  ThingPtr tree = scenery("a tree");
  ThingPtr key = item("a key");
  ThingPtr bob = player("Bob");
  auto inv = NewInventory({lamp, tree, bob});
  // Put in without enabling, as Free has to reach the disabled list as well.
  inv->Add(key);
  ThingPtr room = holder("a room", inv);
  // Freeing the Thing frees its attributes, and the inventory passes it on to what it holds.
  room->Free();
  EXPECT_TRUE(lamp->Freed());
  EXPECT_TRUE(tree->Freed());
  EXPECT_TRUE(key->Freed());
  // A player outlives the place, so whoever holds the pointer can still move them elsewhere.
  EXPECT_FALSE(bob->Freed());
  EXPECT_EQ(whereOf(bob), nullptr);  // it must not point at a freed place
  EXPECT_TRUE(room->Freed());
}

TEST(InventoryTest, MarshalAndUnmarshal) {
  ThingPtr lamp = item("a lamp");
  ThingPtr tree = scenery("a tree");
  ThingPtr key = item("a key");
  // Bob is in the inventory but must not appear in the field, as players are not written with a
  // place.
  auto inv = NewInventory({lamp, tree, player("Bob")});
  inv->Add(key);
  has::MarshaledField field = inv->Marshal();
  EXPECT_EQ(field.name, "inventory");
  // The "!" marks the key as disabled, so that its state survives being written out.
  std::vector<std::string> words{lamp->UID(), tree->UID(), "!" + key->UID()};
  // UIDs are given out at run time, so the expected order is worked out here. '!' sorts before
  // '#', which puts the disabled key first.
  std::sort(words.begin(), words.end());
  EXPECT_EQ(field.value, words[0] + " " + words[1] + " " + words[2]);
  EXPECT_EQ(Inventory::Absent().Marshal().name, "");
  // A field without a name means that there is nothing to write, so a Thing's place is recorded by
  // the inventory that holds it and not by the Thing.
  EXPECT_EQ(FindLocate(*lamp).Marshal().name, "");

  // Has to come before the record is unmarshaled, or the field names would not be known.
  RegisterInventoryKinds();
  recordjar::Record record;
  record.Set("INV", "#UID-1 #UID-2");
  // A Locate is not read from a record, whatever the value. It appears when the Thing is added to
  // an inventory.
  record.Set("LOCATE", "anything");
  ThingPtr thing = Thing::New();
  thing->Unmarshal(-1, record);
  has::Inventory& read = FindInventory(*thing);
  EXPECT_TRUE(read.Found());
  EXPECT_THAT(read.Everything(), IsEmpty());  // the loaders link the contents
  EXPECT_FALSE(FindLocate(*thing).Found());
  // The short and the long field name are both registered, with the absent inventory acting as the
  // reader.
  EXPECT_EQ(internal::Marshaler("INVENTORY"), &Inventory::Absent());
}

TEST(InventoryTest, SetOriginsAndCollectableWithRealKinds) {
  // The flag decides whether the Thing is unique or spawns copies: it is true for the crown and
  // the gem, false for the apple.
  ThingPtr unique = Thing::New({NewName("a crown"), std::make_shared<FakeReset>(true)});
  ThingPtr spawner = Thing::New({NewName("an apple"), std::make_shared<FakeReset>(false)});
  ThingPtr plain = item("a stone");
  ThingPtr hidden = Thing::New({NewName("a gem"), std::make_shared<FakeReset>(true)});
  auto chestInv = NewInventory({unique});
  chestInv->Add(hidden);
  ThingPtr chest = holder("a chest", chestInv);
  auto roomInv = NewInventory({chest, spawner, plain});
  ThingPtr room = holder("a room", roomInv);

  // Goes from the room down into the chest, and into disabled lists too. Each Thing with a Reset
  // gets the inventory it is in at that moment as its origin, so everything has to be in place
  // beforehand.
  room->SetOrigins();
  EXPECT_EQ(FindLocate(*unique).Origin(), chestInv.get());
  EXPECT_EQ(FindLocate(*hidden).Origin(), chestInv.get());
  EXPECT_EQ(FindLocate(*spawner).Origin(), roomInv.get());
  EXPECT_EQ(FindLocate(*plain).Origin(), nullptr);  // no Reset, no origin
  EXPECT_EQ(FindLocate(*chest).Origin(), nullptr);

  // The unique crown has to be kept so that it can return, while the apple can go because another
  // will be spawned. Players are never collectable either.
  EXPECT_FALSE(unique->Collectable());
  EXPECT_TRUE(spawner->Collectable());
  EXPECT_TRUE(chest->Collectable());
  EXPECT_FALSE(player("Bob")->Collectable());

  // Carried off and the chest gone: the crown's origin reads as none, not as freed memory.
  auto bagInv = NewInventory();
  // Moved out first, because the crown would otherwise be freed together with the chest.
  chestInv->Move(unique, *bagInv);
  // Disable and Remove make the room let go of the chest, which it would otherwise keep alive.
  roomInv->Disable(chest);
  roomInv->Remove(chest);
  chest->Free();
  chest.reset();
  // The last pointer to the chest's inventory. Both it and the chest have to go, or the inventory
  // would still exist and be a valid origin.
  chestInv.reset();
  EXPECT_EQ(FindLocate(*unique).Origin(), nullptr);
  EXPECT_EQ(FindLocate(*unique).Where(), bagInv.get());
  room->Free();
}

TEST(LocateTest, AnswersCopiesAndFrees) {
  Locate& absent = Locate::Absent();
  // This inventory lasts only until the end of the statement, so an absent Locate that remembered
  // it would be left with something already gone.
  absent.SetWhere(NewInventory().get());
  absent.SetOrigin(NewInventory().get());
  EXPECT_EQ(absent.Where(), nullptr);
  EXPECT_EQ(absent.Origin(), nullptr);
  EXPECT_EQ(absent.Copy().get(), &absent);
  EXPECT_EQ(absent.Unmarshal("x"), nullptr);

  auto home = NewInventory();
  auto here = NewInventory();
  auto locate = NewLocate(here.get());
  EXPECT_EQ(locate->Where(), here.get());
  // A new Locate knows its place but has no origin until one is set.
  EXPECT_EQ(locate->Origin(), nullptr);
  locate->SetOrigin(home.get());
  auto copy = std::dynamic_pointer_cast<Locate>(locate->Copy());
  EXPECT_EQ(copy->Where(), here.get());
  EXPECT_EQ(copy->Origin(), home.get());
  locate->Free();
  EXPECT_EQ(locate->Where(), nullptr);
  EXPECT_EQ(locate->Origin(), nullptr);
  // The copy has its own state, so freeing the source leaves it as it was.
  EXPECT_EQ(copy->Where(), here.get());
}

TEST(LocateTest, OriginStaysPutWhileTheThingMoves) {
  auto home = NewInventory();
  auto away = NewInventory();
  has::Inventory* const h = home.get();
  has::Inventory* const a = away.get();
  has::Inventory* const unowned = &Inventory::Absent();  // no shared_ptr to watch it by
  // `setOrigin` chooses the setter that is called with `to`; `where` and `origin` are what must be
  // read afterwards. The steps build on each other, so a row cannot be moved or left out without
  // working out the following ones again.
  struct Step {
    bool setOrigin;
    has::Inventory* to;
    has::Inventory* where;
    has::Inventory* origin;
  } steps[] = {
      {true, h, nullptr, h},
      {false, h, h, h},
      {false, a, a, h},  // leaves its origin
      {false, nullptr, nullptr, h},
      {false, h, h, h},  // back home
      {false, a, a, h},
      {true, a, a, a},
      {false, h, h, a},
      {true, nullptr, h, nullptr},
      {false, a, a, nullptr},
      {true, unowned, a, unowned},
      {false, unowned, unowned, unowned},
      {false, h, h, unowned},
  };
  auto locate = NewLocate(nullptr);
  // The index names the failing row, counting from 0. At step 2 the Thing goes to `a` while its
  // origin stays `h`; at step 6 the origin is set to the place it is in already.
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    if (step.setOrigin) {
      locate->SetOrigin(step.to);
    } else {
      locate->SetWhere(step.to);
    }
    // Copied after every step, so each combination of place and origin is seen to survive copying,
    // including those where the two are the same.
    auto copy = std::dynamic_pointer_cast<Locate>(locate->Copy());
    for (const Locate* l : {locate.get(), copy.get()}) {
      EXPECT_EQ(l->Where(), step.where) << "step " << i;
      // Has to agree with Where even for the inventory that no shared_ptr owns.
      EXPECT_EQ(l->WhereRef().get(), step.where) << "step " << i;
      EXPECT_EQ(l->Origin(), step.origin) << "step " << i;
    }
  }
}

TEST(LocateTest, AnInventoryThatGoesReadsAsNone) {
  auto room = NewInventory();
  auto other = NewInventory();
  // Place and origin are the same inventory here, while `away` below has two different ones. Both
  // cases have to notice that the room is gone.
  auto inIt = NewLocate(room.get());
  inIt->SetOrigin(room.get());
  auto copy = std::dynamic_pointer_cast<Locate>(inIt->Copy());
  auto away = NewLocate(other.get());
  away->SetOrigin(room.get());
  // Shares ownership of `other`, which keeps that inventory alive after its own pointer is reset
  // below.
  has::InventoryPtr held = away->WhereRef();
  // The Locates do not own what they point to, so this destroys the room.
  room.reset();
  for (const Locate* l : {inIt.get(), copy.get()}) {
    EXPECT_EQ(l->Where(), nullptr);
    EXPECT_EQ(l->WhereRef(), nullptr);
    EXPECT_EQ(l->Origin(), nullptr);
  }
  EXPECT_EQ(away->Origin(), nullptr);
  // WhereRef owns what it names.
  has::Inventory* const where = other.get();
  other.reset();
  // Still the same address, because `held` is now the only owner.
  EXPECT_EQ(away->Where(), where);
  EXPECT_EQ(held->Found(), true);
  // Drops the last owner, after which the place reads as none.
  held.reset();
  EXPECT_EQ(away->Where(), nullptr);
  EXPECT_EQ(away->WhereRef(), nullptr);
}

// Readers without the inventory locks see the origin the whole time the Thing moves.
TEST(LocateTest, ReadersRaceWithMoves) {
  auto home = NewInventory();
  auto away = NewInventory();
  auto locate = NewLocate(home.get());
  locate->SetOrigin(home.get());
  // A reader may catch the Thing at any stage of its moves, so each of these three answers is
  // right, but nothing else is.
  const std::set<has::Inventory*> places{home.get(), away.get(), nullptr};
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        // Stricter than the checks on the place: the origin never changes, so not even a moment's
        // gap during a move is allowed.
        EXPECT_EQ(locate->Origin(), home.get());
        EXPECT_TRUE(places.contains(locate->Where()));
        EXPECT_TRUE(places.contains(locate->WhereRef().get()));
        auto copy = std::dynamic_pointer_cast<Locate>(locate->Copy());
        EXPECT_EQ(copy->Origin(), home.get());
        (void)testing_support::DumpLine(*locate);
      }
    });
  }
  for (int i = 0; i < 3000; ++i) {
    // Cycles through away, nowhere and home. The last step is i = 2999, where 2999 % 3 is 2, so
    // the Thing ends at home, as checked after the join.
    locate->SetWhere(i % 3 == 0 ? away.get() : i % 3 == 1 ? nullptr : home.get());
    // Sets the value it already has, so that a setter which clears the origin before storing it
    // again would be noticed by the readers.
    locate->SetOrigin(home.get());
  }
  // Has to be set before the join, as the readers loop until they see it. The inventories and the
  // Locate are locals and must outlast the readers.
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(locate->Where(), home.get());
}

// Replaces what changes from run to run (addresses "0x..." and UIDs "#UID-...") with "P"
// and "#UID", so that dumps compare exactly.
std::string stable(const std::string& s) {
  // Lower case only, as addresses are printed that way, while UIDs use capitals. The run of digits
  // ends at the first other character, such as the space or bracket that follows.
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto isBase36 = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); };
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    // compare stops at the end of the string, so looking for two or five characters is fine even
    // at the last one. "0x7f1c attr" becomes "P attr", and "#UID-1A (" becomes "#UID (".
    if (s.compare(i, 2, "0x") == 0) {
      out += 'P';
      for (i += 2; i < s.size() && isHex(s[i]);) ++i;
      continue;
    }
    if (s.compare(i, 5, "#UID-") == 0) {
      out += "#UID";
      for (i += 5; i < s.size() && isBase36(s[i]);) ++i;
      continue;
    }
    // Anything else is copied, and this is the only step that moves on by a single character. The
    // two branches above skip the whole token instead.
    out += s[i++];
  }
  return out;
}

TEST(InventoryTest, DumpOfAContainer) {
  auto inv = NewInventory({item("a lamp"), item("a rope")});
  // Made without an Alias, unlike the lamp and the rope, so its dump shows two attributes where
  // theirs show three.
  ThingPtr key = Thing::New({NewName("a key")});
  inv->Add(key);
  ThingPtr chest = Thing::New({NewName("a chest"), inv});
  auto roomInv = NewInventory({chest});
  ThingPtr room = Thing::New({NewName("a room"), roomInv});
  text::tree::Tree tree;
  // Wider than the lines expected below, so the width plays no part in the comparison.
  tree.Width = 200;
  chest->Dump(tree.Branch());
  // Depends on how many locks were made earlier in the process, and `stable` does not replace it,
  // so it is taken from the inventory itself.
  const std::string id = std::to_string(inv->LockID());
  // The dump lists contents newest first, rope before lamp, the reverse of Contents(). "items: 3"
  // includes the disabled key, and a list with nothing in it still gets its line. The Locate
  // attribute that Add attaches makes up the last of each attribute count.
  EXPECT_EQ(stable(tree.Render()),
            "`- P attr::Thing - uid: #UID (\"a chest\"), ref: \"\", collectable: true, "
            "attributes: 3\n"
            "   |- P attr::Name - \"a chest\"\n"
            "   |- P attr::Inventory - lock ID: " +
                id +
                ", items: 3\n"
                "   |  |- P attr::list - (players) len: 0\n"
                "   |  |- P attr::list - (contents) len: 2\n"
                "   |  |  |- P attr::Thing - uid: #UID (\"a rope\"), ref: \"\", collectable: true, "
                "attributes: 3\n"
                "   |  |  |  |- P attr::Name - \"a rope\"\n"
                "   |  |  |  |- P attr::Alias - aliases: 1 [\"#UID\"], qualifiers: 0 []\n"
                "   |  |  |  `- P attr::Locate - origin: P \"Nowhere\", where: P \"a chest\"\n"
                "   |  |  `- P attr::Thing - uid: #UID (\"a lamp\"), ref: \"\", collectable: true, "
                "attributes: 3\n"
                "   |  |     |- P attr::Name - \"a lamp\"\n"
                "   |  |     |- P attr::Alias - aliases: 1 [\"#UID\"], qualifiers: 0 []\n"
                "   |  |     `- P attr::Locate - origin: P \"Nowhere\", where: P \"a chest\"\n"
                "   |  |- P attr::list - (narratives) len: 0\n"
                "   |  `- P attr::list - (disabled) len: 1\n"
                "   |     `- P attr::Thing - uid: #UID (\"a key\"), ref: \"\", collectable: true, "
                "attributes: 2\n"
                "   |        |- P attr::Name - \"a key\"\n"
                "   |        `- P attr::Locate - origin: P \"Nowhere\", where: P \"a chest\"\n"
                "   `- P attr::Locate - origin: P \"Nowhere\", where: P \"a room\"\n");
  room->Free();
}

}  // namespace
}  // namespace attr
