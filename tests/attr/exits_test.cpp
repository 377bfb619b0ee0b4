// Directions, exits between locations, and the locations within a few moves.

#include "attr/exits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "attr/name.h"
#include "attr/thing.h"
#include "has/inventory.h"
#include "support/attr_fakes.h"
#include "text/unicode.h"

namespace attr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// A location's inventory as far as exits care: something a location owns and that knows
// its location as its parent.
class FakeInventory final : public Kind<has::Inventory> {
 public:
  // Each stub below returns an empty or neutral value, because the exits tests only compare
  // inventories by address and ask them for their parent.
  FakeInventory() : Kind(false) {}
  std::vector<ThingPtr> Contents() const override { return {}; }
  std::vector<ThingPtr> Everything() const override { return {}; }
  std::vector<ThingPtr> Disabled() const override { return {}; }
  void Lock() override {}
  void Unlock() override {}
  std::uint64_t LockID() const override { return 0; }
  has::AttributePtr Copy() const override { return std::make_shared<FakeInventory>(); }
  text::tree::Node* Dump(text::tree::Node* node) const override { return node; }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "FakeInventory"; }
};

// A location as the tests use it. The Thing owns the inventory and `inventory` merely borrows it,
// so the pointer is good only while something keeps that Thing alive.
struct Location {
  ThingPtr thing;
  has::Inventory* inventory;
  // Being const stops at the ThingPtr itself, so a const Location can still have its exits linked
  // and unlinked.
  has::Exits& exits() const { return FindExits(*thing); }
};

// Builds a Thing with a name, an inventory and an empty set of exits. The raw pointer is taken
// first because after the return only the Thing holds the inventory. Every call makes a new one,
// so comparing pointers tells locations apart even if they share a name.
Location location(const std::string& name) {
  auto inventory = std::make_shared<FakeInventory>();
  has::Inventory* raw = inventory.get();
  return {Thing::New({NewName(name), inventory, NewExits()}), raw};
}

using testing_support::DumpLine;

// The names of the locations in each ring.
std::vector<std::vector<std::string>> names(
    const std::vector<std::vector<has::Inventory*>>& rings) {
  // An empty ring gives an empty list instead of being dropped, so the number of rings can be
  // compared too. Parent() is dereferenced unchecked: each inventory in a ring must belong to a
  // Thing.
  std::vector<std::vector<std::string>> out;
  for (const auto& ring : rings) {
    out.emplace_back();
    for (const has::Inventory* inventory : ring) {
      out.back().push_back(FindName(*inventory->Parent()).NameText("?"));
    }
  }
  return out;
}

// The surrounding space may also be Unicode: one row wraps "u" in a no-break space and an em
// space, which a trim that knows only ASCII would leave in place.
TEST(DirectionTest, NormalizeAcceptsTheWordsInAnyCaseWithSurroundingSpace) {
  struct Case {
    const char* text;
    Direction want;
  } cases[] = {
      {"ne", Northeast},
      {" Northeast ", Northeast},
      {"nE", Northeast},
      {"NORTHEAST", Northeast},
      {"N", North},
      {"\tdown\n", Down},
      {"sOuThWeSt", Southwest},
      {"\u00a0u\u2003", Up},
      {"w", West},
  };
  for (const Case& c : cases) {
    const has::DirectionResult got = NormalizeDirection(c.text);
    EXPECT_TRUE(got.ok()) << c.text;
    EXPECT_EQ(got.direction, c.want) << c.text;
  }
  // Every name in each accepted spelling, so a typo in the table shows.
  const char* abbreviations[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW", "U", "D"};
  // `abbreviations` is read with the same index as `directionNames`, so it has to stay in
  // direction order. For index 1 the words tried are northeast, NORTHEAST, Northeast, NE and ne.
  for (Direction d = 0; d < exitCount; ++d) {
    const std::string name(directionNames[d]);
    // Capitalizes by ASCII offset, which works because the names start with a plain lower-case
    // letter: for "down", 'd' - 'a' + 'A' is 'D', giving "Down".
    const std::string title =
        std::string(1, static_cast<char>(name[0] - 'a' + 'A')) + name.substr(1);
    for (const std::string& word : {name, text::Upper(name), title, std::string(abbreviations[d]),
                                    text::Lower(abbreviations[d])}) {
      EXPECT_EQ(NormalizeDirection(word).direction, d) << word;
      EXPECT_TRUE(NormalizeDirection(word).ok()) << word;
    }
  }
}

TEST(DirectionTest, NormalizeRejectsEverythingElse) {
  for (const char* text : {"north-east", "north east", "", " ", "x", "NORTHWARDS", "n e", "up!"}) {
    const has::DirectionResult got = NormalizeDirection(text);
    EXPECT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error, "invalid direction") << text;
    // A failed result still carries a usable-looking direction, North, so a caller has to check
    // ok() before it reads `direction`.
    EXPECT_EQ(got.direction, North) << text;
  }
  // Length alone is no reason to reject: 200,000 spaces around "d" are trimmed away, while 100,000
  // letters without any space are simply not a known word.
  const std::string huge(100000, ' ');
  EXPECT_EQ(NormalizeDirection(huge + "d" + huge).direction, Down);
  EXPECT_FALSE(NormalizeDirection(std::string(100000, 'n')).ok());
  // The interface answers the same on the absent Exits.
  EXPECT_EQ(Exits::Absent().NormalizeDirection(" se ").direction, Southeast);
}

TEST(DirectionTest, ReturnAndNames) {
  // Lists all ten directions, so a wrong reverse in either half of a pair shows.
  const std::pair<Direction, Direction> reverses[] = {
      {North, South}, {Northeast, Southwest},
      {East, West},   {Southeast, Northwest},
      {South, North}, {Southwest, Northeast},
      {West, East},   {Northwest, Southeast},
      {Up, Down},     {Down, Up},
  };
  for (const auto& [d, want] : reverses) EXPECT_EQ(Return(d), want) << int{d};
  EXPECT_EQ(ToName(Down), "down");
  // Valid directions run from 0 to 9, so 10 is the first value past the end. Such values must give
  // an empty name, not a read beyond the table.
  EXPECT_EQ(ToName(10), "");
  EXPECT_EQ(ToName(255), "");
  EXPECT_EQ(Exits::Absent().ToName(10), "");
}

TEST(ExitsTest, ListNamesTheWaysOut) {
  const Location elsewhere = location("elsewhere");
  // `linked` is the order of linking, which the text must not follow: {Down, North} still reads
  // "north and down". The wording has three forms, for no exits, for one, and for several with
  // "and" before the last.
  struct Case {
    std::vector<Direction> linked;
    const char* want;
  } cases[] = {
      {{North, East, South, Down}, "You can see exits north, east, south and down."},
      {{Down, North}, "You can see exits north and down."},
      {{Up}, "The only exit you can see from here is up."},
      {{}, "You can see no immediate exits from here."},
  };
  for (const Case& c : cases) {
    auto exits = NewExits();
    // Every exit may lead to the same place, since the list names directions and not destinations.
    for (Direction d : c.linked) exits->Link(d, elsewhere.inventory);
    EXPECT_EQ(exits->List(), c.want);
  }
  EXPECT_EQ(Exits::Absent().List(), "You can see no immediate exits from here.");
}

TEST(ExitsTest, AutoLinkLeadsBothWaysAndAutoUnlinkUndoesBoth) {
  const Location a = location("A");
  const Location b = location("B");
  // One call fills two slots: East in A, and in B the reverse of East, which is West.
  a.exits().AutoLink(East, b.inventory);
  EXPECT_EQ(a.exits().LeadsTo(East), b.inventory);
  EXPECT_EQ(b.exits().LeadsTo(West), a.inventory);
  EXPECT_THAT(a.exits().Surrounding(), ElementsAre(b.inventory));

  a.exits().AutoUnlink(East);
  // AutoUnlink has to find B through A's East slot before it clears that slot, otherwise the way
  // back would stay.
  EXPECT_EQ(a.exits().LeadsTo(East), nullptr);
  EXPECT_EQ(b.exits().LeadsTo(West), nullptr);

  // Link and Unlink are one way only.
  a.exits().Link(Up, b.inventory);
  EXPECT_EQ(b.exits().LeadsTo(Down), nullptr);
  b.exits().Link(Down, a.inventory);
  a.exits().Unlink(Up);
  // Unlinking A's way up leaves B's way down alone, which is where Unlink differs from AutoUnlink.
  EXPECT_EQ(b.exits().LeadsTo(Down), a.inventory);
}

TEST(ExitsTest, AbsentExitsLeadNowhereAndLinkNothing) {
  const Location a = location("A");
  // The absent Exits is one object shared by everything that has none, so a link stored in it
  // would show up in unrelated places.
  Exits& absent = Exits::Absent();
  absent.Link(North, a.inventory);
  absent.AutoLink(South, a.inventory);
  EXPECT_EQ(absent.LeadsTo(North), nullptr);
  // AutoLink(South) would have put its way back into A's North slot, so this also checks that the
  // absent object does not write to the other side.
  EXPECT_EQ(a.exits().LeadsTo(North), nullptr);
  EXPECT_THAT(absent.Surrounding(), IsEmpty());
  EXPECT_EQ(absent.Marshal().name, "");
  EXPECT_FALSE(FindExits(*Thing::New()).Found());

  // A location without an inventory of its own cannot be led back to.
  const Location b = location("B");
  // Has exits but no inventory, so there is no pointer that B could store as its way back.
  ThingPtr bare = Thing::New({NewExits()});
  b.exits().Link(West, a.inventory);
  FindExits(*bare).AutoLink(East, b.inventory);
  EXPECT_EQ(FindExits(*bare).LeadsTo(East), b.inventory);
  // B's West slot is the one AutoLink(East) would write on the way back. It was filled beforehand
  // to show that it is neither overwritten nor cleared.
  EXPECT_EQ(b.exits().LeadsTo(West), a.inventory);
}

TEST(ExitsTest, SurroundingIsInDirectionOrder) {
  const Location here = location("here");
  const Location w = location("west");
  const Location n = location("north");
  // West is linked before North on purpose, so that an answer in order of linking would fail.
  here.exits().Link(West, w.inventory);
  here.exits().Link(North, n.inventory);
  EXPECT_THAT(here.exits().Surrounding(), ElementsAre(n.inventory, w.inventory));
}

// Within takes its starting inventory as an argument and follows the exits of the locations it
// meets, which is why it can be asked of the absent Exits. Ring 0 is the start itself and ring n
// holds what is first reached after n moves.
TEST(ExitsTest, WithinGoesRingByRing) {
  // A - B - C - D, linked both ways.
  const Location a = location("A");
  const Location b = location("B");
  const Location c = location("C");
  const Location d = location("D");
  a.exits().AutoLink(East, b.inventory);
  b.exits().AutoLink(East, c.inventory);
  c.exits().AutoLink(East, d.inventory);

  using Rings = std::vector<std::vector<std::string>>;
  // Exits leading back never bring A or B up again.
  EXPECT_EQ(names(Exits::Absent().Within(2, *a.inventory)), (Rings{{"A"}, {"B"}, {"C"}}));
  // The result has one ring more than the moves asked for, even when the map runs out: 5 moves
  // give 6 rings, the last three empty. Within a ring C comes before A because East precedes West.
  EXPECT_EQ(names(Exits::Absent().Within(5, *b.inventory)),
            (Rings{{"B"}, {"C", "A"}, {"D"}, {}, {}, {}}));
  EXPECT_EQ(names(Exits::Absent().Within(0, *a.inventory)), (Rings{{"A"}}));
  // A negative number of moves counts as 0 and still yields the start.
  EXPECT_EQ(names(Exits::Absent().Within(-3, *a.inventory)), (Rings{{"A"}}));

  // Reached twice from the ring before: listed twice.
  const Location top = location("top");
  const Location left = location("left");
  const Location right = location("right");
  const Location bottom = location("bottom");
  top.exits().AutoLink(Southwest, left.inventory);
  top.exits().AutoLink(Southeast, right.inventory);
  left.exits().AutoLink(Southeast, bottom.inventory);
  right.exits().AutoLink(Southwest, bottom.inventory);
  // Right comes before left because Southeast precedes Southwest, although left was linked first.
  // Duplicates are dropped only against earlier rings and not inside the ring being built, so a
  // caller must expect the same location twice.
  EXPECT_EQ(names(Exits::Absent().Within(2, *top.inventory)),
            (Rings{{"top"}, {"right", "left"}, {"bottom", "bottom"}}));
}

// Up to four exits are kept in place and more on the heap: every way a location's number of
// exits crosses that line keeps each slot leading where it was linked, copies included.
TEST(ExitsTest, SlotsKeepTheirDestinationsAsTheNumberOfExitsGrowsAndShrinks) {
  const Location here = location("here");
  std::vector<Location> around;
  for (std::size_t d = 0; d < exitCount; ++d) around.push_back(location("to" + std::to_string(d)));
  // Mirrors what each slot should hold, with nullptr for no exit. It must be updated together with
  // every Link and Unlink below.
  std::array<has::Inventory*, exitCount> expected{};
  // Looks at all ten directions each time and not only at the one just changed, because adding or
  // removing an exit may shift its neighbours in storage.
  auto check = [&](const has::Exits& exits) {
    for (std::size_t d = 0; d < exitCount; ++d) {
      EXPECT_EQ(exits.LeadsTo(static_cast<Direction>(d)), expected[d]) << "direction " << d;
    }
  };
  // Linked out of order, past four and back: every count from one to ten and down to none.
  const std::array<std::size_t, exitCount> order{9, 0, 5, 2, 7, 1, 8, 3, 6, 4};
  for (const std::size_t d : order) {
    here.exits().Link(static_cast<Direction>(d), around[d].inventory);
    expected[d] = around[d].inventory;
    check(here.exits());
    // Copying at every count covers both ways of storing the exits, and the temporary copy is
    // destroyed at once, so its storage is released each time.
    check(*std::dynamic_pointer_cast<has::Exits>(here.exits().Copy()));
  }
  // A slot relinked elsewhere while spilled and while in place.
  here.exits().Link(North, around[9].inventory);
  expected[North] = around[9].inventory;
  check(here.exits());
  for (const std::size_t d : order) {
    here.exits().Unlink(static_cast<Direction>(d));
    expected[d] = nullptr;
    check(here.exits());
    check(*std::dynamic_pointer_cast<has::Exits>(here.exits().Copy()));
  }
  EXPECT_TRUE(here.exits().Surrounding().empty());
  // Only two exits exist here, so this relinking of North happens in place. The earlier one was
  // done with all ten linked.
  here.exits().Link(South, around[South].inventory);
  here.exits().Link(North, around[North].inventory);
  here.exits().Link(North, around[9].inventory);
  expected[South] = around[South].inventory;
  expected[North] = around[9].inventory;
  check(here.exits());
  // A full location freed, and one dropped while full, leave nothing behind (ASan).
  for (std::size_t d = 0; d < exitCount; ++d) {
    here.exits().Link(static_cast<Direction>(d), around[d].inventory);
  }
  // Stays alive past the Free below and is destroyed at the end of the test with its ten exits
  // still linked.
  const auto full = here.exits().Copy();
  here.thing->Free();
  EXPECT_EQ(here.exits().LeadsTo(North), nullptr);
}

TEST(ExitsTest, CopyLeadsWhereTheSourceDoesAndFreeEmptiesTheSlots) {
  const Location a = location("A");
  const Location b = location("B");
  a.exits().Link(North, b.inventory);
  const auto copy = std::dynamic_pointer_cast<has::Exits>(a.exits().Copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->Found());
  // A copy belongs to no Thing, although its source does.
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_EQ(copy->LeadsTo(North), b.inventory);
  EXPECT_EQ(Exits::Absent().Copy().get(), &Exits::Absent());

  // The copy has slots of its own, so freeing the source does not empty them. B is still held by
  // this test, so the pointer in the copy remains good.
  a.thing->Free();
  EXPECT_EQ(copy->LeadsTo(North), b.inventory);
  copy->Free();
  EXPECT_EQ(copy->LeadsTo(North), nullptr);
}

TEST(ExitsTest, MarshalNamesDestinationsByUID) {
  // Done before the reading further down, so that the field names there are known when the record
  // is unmarshaled.
  RegisterWorldKinds();
  const Location a = location("A");
  const Location b = location("B");
  const Location c = location("C");
  has::MarshaledField field = a.exits().Marshal();
  // The singular name serves for no exits as well as for one; from two on the field is called
  // "exits".
  EXPECT_EQ(field.name, "exit");
  EXPECT_EQ(field.value, "");

  a.exits().Link(North, b.inventory);
  field = a.exits().Marshal();
  EXPECT_EQ(field.name, "exit");
  EXPECT_EQ(field.value, "NORTH\u2192" + b.thing->UID());

  a.exits().Link(East, c.inventory);
  field = a.exits().Marshal();
  EXPECT_EQ(field.name, "exits");
  // The entries are not in direction order, as North would come first then. EAST before NORTH is
  // the alphabetical order of the words.
  EXPECT_EQ(field.value, "EAST\u2192" + c.thing->UID() + " NORTH\u2192" + b.thing->UID());

  // Reading leaves the linking to the zone loader, under either field name.
  for (const char* name : {"EXITS", "EXIT"}) {
    ThingPtr read = Thing::New();
    read->Unmarshal(-1, recordjar::Record{{name, field.value}});
    const auto found = read->FindAttrs<has::Exits>();
    // Both spellings must produce one Exits attribute, found but unlinked. The singular name is
    // given a value with two entries here, and that makes no difference.
    ASSERT_EQ(found.size(), 1u) << name;
    EXPECT_THAT(found[0]->Surrounding(), IsEmpty());
  }
}

TEST(ExitsTest, DumpListsEachExitWithItsLocationName) {
  const Location a = location("A");
  const Location b = location("the hall");
  // Its Thing has no Name, so the dump has to fall back on "Somewhere" for it.
  auto nameless = std::make_shared<FakeInventory>();
  ThingPtr unnamed = Thing::New({nameless});
  // Addresses change from run to run, so they are matched by pattern. MatchesRegex has to match
  // the whole line, so anything extra at either end would fail, and the line without exits must
  // end in the space after the dash.
  const std::string ptr = "0x[0-9a-f]+";
  EXPECT_THAT(DumpLine(a.exits()), MatchesRegex(ptr + " attr::Exits - "));
  a.exits().Link(North, b.inventory);
  a.exits().Link(Down, nameless.get());
  EXPECT_THAT(DumpLine(a.exits()), MatchesRegex(ptr + " attr::Exits - north: " + ptr +
                                                " \"the hall\", down: " + ptr + " \"Somewhere\""));
}

}  // namespace
}  // namespace attr
