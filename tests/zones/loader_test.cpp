// The zone loader on small data directories written by each test: what ends up where, what
// is logged for each kind of mistake, and the world made when nothing can be loaded.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "attr/description.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/internal/uid.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/narrative.h"
#include "attr/schedule.h"
#include "attr/start.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "attr/writing.h"
#include "config/config.h"
#include "config/testing.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zones/world.h"

namespace zones {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::LogCapture;
using testing_support::TempDir;

// One call to attr::QueueEvent as the fixture's stub saw it, so a test can check what the loader
// queued without anything being run.
struct queuedInput {
  attr::ThingPtr actor;
  std::string input;
  // The third argument of the call; the second duration passed after it is not kept.
  std::chrono::nanoseconds delay;
};

// Each test writes its zone files first, then calls load(), then looks at the world, the log and
// the queued events.
class LoaderTest : public ::testing::Test {
 protected:
  // The kinds and the stub must be in place before load(), because loading a record whose reset is
  // pending queues an event at once.
  void SetUp() override {
    attr::RegisterKinds();
    // The lambda holds `this`, so it must not outlive the fixture; TearDown removes it.
    attr::QueueEvent = [this](const attr::ThingPtr& thing, std::string_view input,
                              std::chrono::nanoseconds delay, std::chrono::nanoseconds) {
      // The input comes as a view, so its text is copied to last beyond the call.
      queued.push_back({thing, std::string(input), delay});
      // The handle wraps a dummy int with a deleter that does nothing: the caller gets something
      // to hold, but no event ever fires during a test.
      return attr::QueuedEvent{attr::EventHandle::Shared(std::make_shared<int>(0), [](int&) {}),
                               std::chrono::steady_clock::now()};
    };
  }
  // The world goes while the stub is still set, then the recorded actors are let go, and the stub
  // goes last.
  void TearDown() override {
    world.reset();
    queued.clear();
    attr::QueueEvent = nullptr;
  }

  void zoneFile(std::string_view name, std::string_view text) const {
    dir.Write("zones/" + std::string(name), text);
  }
  // The new world is loaded before the old one is freed. A reference from an earlier call dangles
  // after the next.
  World& load() {
    world = LoadFrom(dir.Path());
    return *world;
  }
  // Needs a loaded world. References are given in capitals even where the file has them in small
  // letters: "ref: farm" is found as FARM.
  attr::ThingPtr location(std::string_view zone, std::string_view ref) const {
    return world->Location(zone, ref);
  }
  // Returns the inventory itself, not a copy, so tests can compare its address with where exits
  // lead, with an origin or with the start picked.
  static has::Inventory& inventoryOf(const attr::ThingPtr& t) { return attr::FindInventory(*t); }
  // Keeps order and duplicates, so a match with ElementsAre checks the sequence as well as what is
  // there.
  static std::vector<std::string> names(const std::vector<attr::ThingPtr>& things) {
    std::vector<std::string> out;
    for (const attr::ThingPtr& t : things) out.push_back(attr::FindName(*t).NameText("?"));
    return out;
  }

  TempDir dir;
  // Captures from the fixture's construction on, so a load made in a derived SetUp is recorded
  // too.
  LogCapture log;
  std::unique_ptr<World> world;
  // In the order of the calls to the stub.
  std::vector<queuedInput> queued;
};

// No file is written, so the loader has to make a world of its own: one zone with one location,
// without exits, which is also where players start.
TEST_F(LoaderTest, NoZoneFilesGiveTheVoid) {
  load();
  ASSERT_EQ(world->zones.size(), 1u);
  const attr::ThingPtr v = location("VOID", "VOID");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(attr::FindName(*v).NameText("?"), "The Void");
  EXPECT_FALSE(attr::FindExits(*v).Found());
  const std::vector<attr::ThingPtr> inside = inventoryOf(v).Narratives();
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(attr::FindName(*inside[0]).NameText("?"), "the void");
  const has::VetoPtr veto = attr::FindVetoes(*inside[0]).Check(*v, {"EXAMINE"});
  ASSERT_NE(veto, nullptr);
  EXPECT_EQ(veto->Message(), "You try to examine the void but there is nothing to examine.");
  EXPECT_EQ(attr::Start::Absent().Pick(), &inventoryOf(v));
  EXPECT_LOG(log, "Finished loading 1 zones.");
}

// The first record of b.kvz has neither a zone nor a ref, so it names nothing and is dropped as
// record 0. Its zone becomes ZONE_0 although the file comes second: the disabled a.kvz, which has
// its own ref, uses up no number.
TEST_F(LoaderTest, HeadersNameDisableOrAreMissing) {
  zoneFile("a.kvz", "zone: Old Mill\nref: mill\ndisabled: true\n%%\nref: L1\nexits: N→L1\n");
  zoneFile("b.kvz", "name: nameless\n%%\nref: L1\nname: Field\nexits: N→L1\nstart: yes\n");
  load();
  EXPECT_LOG(log, "Disabled a.kvz: Old Mill (MILL)");
  EXPECT_LOG(log, "Loading b.kvz: Unknown (ZONE_0)");
  EXPECT_LOG(log, "[Record 0]: Not added to zone, no reference found");
  ASSERT_EQ(world->zones.size(), 1u);
  EXPECT_NE(location("ZONE_0", "L1"), nullptr);
}

// The files are written out of order, and the numbers must follow the sorted file names. All three
// use the ref L1 without a clash, since a ref belongs to its zone.
TEST_F(LoaderTest, ZonesLoadedSideBySideAreLoggedAndNamedInFileOrder) {
  for (const char* name : {"c.kvz", "a.kvz", "b.kvz"}) {
    zoneFile(name, "ref: L1\nexits: N→L1\nstart:\n");
  }
  load();
  std::vector<std::string> loading;
  for (const std::string& m : log.Messages()) {
    // The general line "Loading zones" has the same beginning and is left out, so one line per
    // file remains.
    if (m.starts_with("Loading ") && m != "Loading zones") loading.push_back(m);
  }
  EXPECT_THAT(loading,
              ElementsAre("Loading a.kvz: Unknown (ZONE_0)", "Loading b.kvz: Unknown (ZONE_1)",
                          "Loading c.kvz: Unknown (ZONE_2)"));
  EXPECT_LOG(log, "Loaded c.kvz: Unknown (ZONE_2)");
  EXPECT_THAT(world->loadOrder, ElementsAre("ZONE_0", "ZONE_1", "ZONE_2"));
}

// A hall and a yard with a chest out of play, a coin, an apple in the chest and a bag
// placed in both rooms.
class PlacementTest : public LoaderTest {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // Things are placed in both ways here: the hall's inventory names the chest and the coin,
    // while the bag names its own locations. The "!" puts the chest out of play, and due_in gives
    // the time left of its one-hour reset.
    zoneFile("farm.kvz",
             "zone: Farm\nref: farm\n%%\n"
             "ref: hall\nname: Hall\nexits: E→yard\ninventory: !chest coin\nstart:\n\nA hall.\n%%\n"
             "ref: yard\nname: Yard\nexits: W→hall\n%%\n"
             "ref: chest\nname: a chest\nreset: after→1h due_in→10m\ninventory: apple\n%%\n"
             "ref: apple\nname: an apple\n%%\n"
             "ref: coin\nname: a coin\n%%\n"
             "ref: bag\nname: a bag\nlocation: hall yard\n");
    // Other things may be alive in the process, so only the difference across the load is counted.
    const std::size_t before = attr::internal::ThingCount();
    load();
    added = attr::internal::ThingCount() - before;
  }
  std::size_t added = 0;
};

TEST_F(PlacementTest, CopiesGoWhereTheRecordsSay) {
  has::Inventory& hall = inventoryOf(location("FARM", "HALL"));
  has::Inventory& yard = inventoryOf(location("FARM", "YARD"));
  EXPECT_THAT(names(hall.Contents()), ElementsAre("a coin", "a bag"));
  EXPECT_THAT(names(yard.Contents()), ElementsAre("a bag"));
  // Different UIDs with the same Ref: two separate copies of one record, not one thing in two
  // rooms.
  EXPECT_NE(hall.Contents()[1]->UID(), yard.Contents()[0]->UID());
  EXPECT_EQ(hall.Contents()[1]->Ref(), yard.Contents()[0]->Ref());

  // Out of play, with its contents, and its reset resumed from the time left in the file.
  const std::vector<attr::ThingPtr> disabled = hall.Disabled();
  ASSERT_THAT(names(disabled), ElementsAre("a chest"));
  EXPECT_THAT(names(inventoryOf(disabled[0]).Contents()), ElementsAre("an apple"));
  EXPECT_EQ(attr::FindLocate(*disabled[0]).Origin(), &hall);
  // Only the chest has a pending reset. Its delay is the 10 minutes of due_in, not the full hour
  // of after, and the actor is the location that holds it.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].input, "$RESET " + disabled[0]->UID());
  EXPECT_EQ(queued[0].actor, location("FARM", "HALL"));
  EXPECT_EQ(queued[0].delay, 10min);

  EXPECT_EQ(attr::FindExits(*location("FARM", "HALL")).LeadsTo(attr::East), &yard);
}

TEST_F(PlacementTest, OnlyLocationsAndCopiesRemain) {
  // Two locations, the coin, two bags, the chest and the apple inside it.
  EXPECT_EQ(added, 7u);
  // The 7 things added split into 2 locations and 5 placed; the chest counts although it is out of
  // play, and so does the apple inside it.
  EXPECT_EQ(world->LocationCount(), 2u);
  EXPECT_EQ(world->PlacedCount(), 5u);
  EXPECT_THAT(world->zones.at("FARM").store, IsEmpty());
}

TEST_F(PlacementTest, TheServersWorldIsCountedAsItLoads) {
  // The process-wide world, which stays loaded for the rest of this program.
  config::Server.DataDir = dir.Path().string();
  // Reads the directory from the global configuration, so DataDir must be set before. This world
  // is separate from the fixture's, and TearDown does not free it.
  Load();
  // The configuration is shared by the whole process; without this, later tests would see this
  // test's directory.
  config::ResetDefaults();
  const Summary counted = Loaded();
  EXPECT_EQ(counted.zones, 1u);
  EXPECT_EQ(counted.locations, 2u);
  EXPECT_EQ(counted.placed, 5u);
}

TEST_F(LoaderTest, ColourPlaceholdersInTextsBecomeCodes) {
  zoneFile(
      "z.kvz",
      "ref: L1\nexits: N→L1\nstart:\nwriting: [BOLD]EXIT[NORMAL]\n\nA [RED]red\n[RESET] door.\n");
  load();
  const attr::ThingPtr l1 = location("ZONE_0", "L1");
  // The line break in the file becomes a space, so "red", a new line and "[RESET]" come out as
  // "red ", then the code for reset.
  EXPECT_EQ(attr::FindAllDescription(*l1).front()->DescriptionText(),
            "A \033[31mred \033[0m door.");
  EXPECT_EQ(attr::FindWriting(*l1).WritingText(), "\033[1mEXIT\033[22m");
}

TEST_F(LoaderTest, MistakesAreLoggedAndSkipped) {
  struct mistake {
    std::string records;
    std::string message;
  };
  // These files have no header, so records count from 0 at L1: a second L1 right after it is
  // record 1, and the second T is record 2.
  const std::vector<mistake> mistakes{
      {"ref: L1\nexits: E→NOWHERE\n", "Location L1: cannot link east exit to missing ref NOWHERE"},
      {"ref: L1\nexits: SIDEWAYS→L1\n", "Location L1: invalid direction ignored SIDEWAYS"},
      {"ref: L1\nexits: N→L1\ninventory: GHOST\n",
       "Invalid Inventory reference: ref not found GHOST"},
      {"ref: L1\nexits: N→L1\n%%\nref: T\nlocation: NOWHERE\n",
       "Invalid Location reference, ref not found NOWHERE"},
      {"ref: L1\nexits: N→L1\n%%\nref: BOX\ninventory: BOX\n",
       "Recursive Inventory reference: cannot put BOX into BOX"},
      {"ref: L1\nexits: N→L1\n%%\nref: BOX\nlocation: BOX\n",
       "Recursive Location reference: cannot put BOX into BOX"},
      {"ref: L1\nexits: N→L1\n%%\nref: L1\nexits: S→L1\n",
       "[Record 1] Warning: overwriting duplicate location reference L1"},
      {"ref: L1\nexits: N→L1\n%%\nref: T\n%%\nref: T\n",
       "[Record 2] Warning: overwriting duplicate reference T"},
      {"ref: L1\nexits: N→L1\nzonelinks: E→ELSEWHERE:L9\n",
       "Cannot zonelink ZONE_0 L1 (E), destination not found: ELSEWHERE:L9 "},
      {"ref: L1\nexits: N→L1\nzonelinks: UPWARDS→ZONE_0:L1\n",
       "Cannot zonelink from zone: ZONE_0 ref: L1, invalid direction: UPWARDS"},
  };
  // A directory for each row, so no row can load the file of another.
  for (const mistake& m : mistakes) {
    TempDir own;
    // A sound location with the only start follows the mistake, to show that loading goes on past
    // it.
    own.Write("zones/z.kvz", m.records + "%%\nref: START\nexits: N→START\nstart:\n");
    // Without this, a message left from an earlier row could satisfy the check.
    log.Clear();
    world = LoadFrom(own.Path());
    EXPECT_LOG(log, m.message);
    // Ties the table to IsProblem: each message the loader logs for a mistake must also be classed
    // as a problem.
    EXPECT_TRUE(IsProblem(m.message)) << m.message;
    EXPECT_NE(location("ZONE_0", "START"), nullptr) << m.message;
    world.reset();
  }
}

TEST_F(LoaderTest, NestingBeyondTheLimitIsRefused) {
  std::string records = "ref: L1\nexits: N→L1\ninventory: BOX0\nstart:\n";
  // Each box holds the next and none holds itself, so the check for recursion never applies and
  // only the depth limit can end the chain.
  for (std::size_t i = 0; i < maxNesting + 8; ++i) {
    records +=
        "%%\nref: BOX" + std::to_string(i) + "\ninventory: BOX" + std::to_string(i + 1) + "\n";
  }
  zoneFile("deep.kvz", records);
  load();
  bool refused = false;
  for (const std::string& m : log.Messages()) {
    // Only the beginning is compared, as the refs that follow depend on the limit.
    refused = refused || m.starts_with("Inventory reference too deep: cannot put ");
  }
  EXPECT_TRUE(refused);
  // With one box in each, the number placed is also the depth reached.
  EXPECT_LE(world->PlacedCount(), maxNesting);
}

TEST_F(LoaderTest, DoorStandsOnBothSidesSharingItsState) {
  zoneFile("house.kvz",
           "ref: hall\nexits: E→yard\nstart:\n%%\nref: yard\nexits: W→hall\n%%\n"
           "ref: door\nname: the oak door\ndoor: exit→E reset→1m\nlocation: hall\n%%\n"
           "ref: hatch\nname: the hatch\ndoor: exit→E\nlocation: !yard\n");
  load();
  const std::vector<attr::ThingPtr> hall = inventoryOf(location("ZONE_0", "HALL")).Contents();
  const std::vector<attr::ThingPtr> yard = inventoryOf(location("ZONE_0", "YARD")).Contents();
  ASSERT_THAT(names(hall), ElementsAre("the oak door"));
  ASSERT_THAT(names(yard), ElementsAre("the oak door"));
  has::Door& here = attr::FindDoor(*hall[0]);
  has::Door& there = attr::FindDoor(*yard[0]);
  // The file places the door in the hall only, facing east; the loader adds the side in the yard,
  // facing the opposite way.
  EXPECT_EQ(there.Direction(), attr::West);
  here.Open();
  EXPECT_TRUE(there.Opened());
  // The hatch is out of play: no other side.
  EXPECT_THAT(names(inventoryOf(location("ZONE_0", "HALL")).Disabled()), IsEmpty());
}

// The link in a.kvz names a zone from a later file, so it can be resolved only once both are read.
// No way back is made: ROAD has no exit west.
TEST_F(LoaderTest, ZoneLinksLeadOneWay) {
  zoneFile("a.kvz", "zone: A\nref: A\n%%\nref: gate\nexits: N→gate\nzonelinks: E→B:road\nstart:\n");
  zoneFile("b.kvz", "zone: B\nref: B\n%%\nref: road\nexits: N→road\n");
  load();
  EXPECT_EQ(attr::FindExits(*location("A", "GATE")).LeadsTo(attr::East),
            &inventoryOf(location("B", "ROAD")));
  EXPECT_EQ(attr::FindExits(*location("B", "ROAD")).LeadsTo(attr::West), nullptr);
}

// b.kvz is written first and ALPHA sorts before ZETA, yet ZETA is chosen: the first record of the
// first file by name, not the first ref in the alphabet.
TEST_F(LoaderTest, WorldWithoutStartEntersAtItsFirstLocation) {
  zoneFile("b.kvz", "ref: second\nexits: N→second\n");
  zoneFile("a.kvz", "ref: zeta\nexits: N→alpha\n%%\nref: alpha\nexits: S→zeta\n");
  load();
  EXPECT_LOG(log, "Warning: no start location in any zone, players will enter at ZONE_0:ZETA");
  EXPECT_EQ(attr::Start::Absent().Pick(), &inventoryOf(location("ZONE_0", "ZETA")));
}

// Neither indentation nor the word "Warning" decides: "  Linking exits" is progress, while the
// indented line about the smith and "Ignoring empty zone" are problems.
TEST(IsProblemTest, ProgressLinesAreNotProblems) {
  for (const std::string_view line :
       {"Loading zones", "Searching for zones matching: data/zones/*.kvz", "Loading a.kvz: A (A)",
        "Loaded a.kvz: A (A)", "  Linking exits", "Finished loading 3 zones.",
        "Disabled a.kvz: A (A)"}) {
    EXPECT_FALSE(IsProblem(line)) << line;
  }
  for (const std::string_view line :
       {"Ignoring empty zone: a.kvz", "Door.unmarshal unknown attribute: \"X\": \"Y\"",
        "  \"the smith\", ref: \"SMITH\" - body not found, cannot wield items",
        "[Record 3] Warning: overwriting duplicate reference T"}) {
    EXPECT_TRUE(IsProblem(line)) << line;
  }
}

}  // namespace
}  // namespace zones
