// Doors: blocking an exit while closed, returning to rest by themselves, the other side that
// shares the state, copying, saving and loading.

#include "attr/door.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attr/description.h"
#include "attr/exits.h"
#include "attr/internal/uid.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "recordjar/record.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"

namespace attr {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing_support::DumpLines;
using testing_support::LogCapture;

const std::string ptr = "0x[0-9a-f]+";

// "" for no veto, else "COMMAND: message".
std::string said(const has::VetoPtr& veto) {
  return veto == nullptr ? "" : veto->Command() + ": " + veto->Message();
}

// Doors over a fake queue that only records what it is asked to queue, and a clock that
// moves only when told.
class DoorTest : public ::testing::Test {
 protected:
  struct Queued {
    ThingPtr actor;
    std::string input;
    std::chrono::nanoseconds delay;
    std::chrono::nanoseconds jitter;
    std::shared_ptr<bool> cancelled;
  };

  DoorTest() {
    FindExits(*west_).Link(East, eastInventory_.get());
    FindExits(*east_).Link(West, westInventory_.get());
    QueueEvent = [this](const ThingPtr& thing, std::string_view input,
                        std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
      auto cancelled = std::make_shared<bool>(false);
      queued_.push_back({thing, std::string(input), delay, jitter, cancelled});
      // Saturating, as the real queue never schedules past the end of time.
      const auto room = std::chrono::steady_clock::time_point::max() - now_;
      const auto due = delay < room ? now_ + delay : std::chrono::steady_clock::time_point::max();
      return QueuedEvent{EventHandle::Shared(cancelled, [](bool& c) { c = true; }), due};
    };
    EventClock = [this] { return now_; };
  }
  ~DoorTest() override {
    QueueEvent = nullptr;
    EventClock = nullptr;
    for (const ThingPtr& location : {west_, east_}) location->Free();
  }

  // A door Thing placed in the west location, which leads east to the east location and
  // back west.
  ThingPtr placeDoor(std::shared_ptr<Door> door, const std::string& name = "the wooden door") {
    ThingPtr thing = Thing::New({door});
    if (!name.empty()) thing->Add(NewName(name));
    westInventory_->Add(thing);
    westInventory_->Enable(thing);
    return thing;
  }
  // Whether the event queued `i`-th is still pending.
  bool pending(std::size_t i) const { return i < queued_.size() && !*queued_[i].cancelled; }

  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
  std::vector<Queued> queued_;
  std::shared_ptr<Inventory> westInventory_ = NewInventory();
  std::shared_ptr<Inventory> eastInventory_ = NewInventory();
  ThingPtr west_ = Thing::New({NewName("the hall"), westInventory_, NewExits()});
  ThingPtr east_ = Thing::New({NewName("the yard"), eastInventory_, NewExits()});
};

TEST_F(DoorTest, BlocksItsOwnExitOnlyWhileClosed) {
  auto door = NewDoor(East, false, 0s, 0s);
  ThingPtr thing = placeDoor(door);
  ThingPtr actor = Thing::New();
  const std::string blocked = "You cannot go east, the wooden door is blocking your way.";
  struct Case {
    std::vector<std::string_view> words;
    std::string want;
  } cases[] = {
      {{"E"}, "E: " + blocked},
      {{"east"}, "EAST: " + blocked},
      {{" East "}, " EAST : " + blocked},
      {{"W"}, ""},
      {{"NORTH"}, ""},
      {{"LOOK"}, ""},
      // Only the command word is a way to go.
      {{"EXAMINE", "E"}, ""},
      {{}, ""},
  };
  // Commands ask every veto checker of the Things in the way, and look at every
  // description: the door must answer both.
  ASSERT_THAT(FindAllVetoes(*thing), ElementsAre(door.get()));
  ASSERT_THAT(FindAllDescription(*thing), ElementsAre(door.get()));
  for (const Case& c : cases) {
    EXPECT_EQ(said(door->Check(*actor, c.words)), c.want) << ::testing::PrintToString(c.words);
  }
  EXPECT_TRUE(door->Closed());
  EXPECT_EQ(door->DescriptionText(), "It is closed.");

  door->Open();
  EXPECT_TRUE(door->Opened());
  EXPECT_FALSE(door->Closed());
  EXPECT_EQ(door->DescriptionText(), "It is open.");
  for (const Case& c : cases) {
    EXPECT_EQ(said(door->Check(*actor, c.words)), "") << ::testing::PrintToString(c.words);
  }

  // Without a name the door is "something".
  auto unnamed = NewDoor(East, false, 0s, 0s);
  placeDoor(unnamed, "");
  EXPECT_EQ(said(unnamed->Check(*actor, {"E"})),
            "E: You cannot go east, something is blocking your way.");
}

TEST_F(DoorTest, ReturnsToRestAfterItsResetUnlessTurnedBackByHand) {
  struct Case {
    bool rests;  // open at rest
    const char* undo;
  } cases[] = {{false, "CLOSE "}, {true, "OPEN "}};
  for (const Case& c : cases) {
    queued_.clear();
    auto door = NewDoor(East, c.rests, 1min, 30s);
    ThingPtr thing = placeDoor(door);
    auto move = [&] { c.rests ? door->Close() : door->Open(); };
    auto moveBack = [&] { c.rests ? door->Open() : door->Close(); };

    // At rest, turning it to its resting state changes and queues nothing.
    moveBack();
    EXPECT_EQ(door->Opened(), c.rests) << c.undo;
    EXPECT_EQ(queued_.size(), 0u) << c.undo;

    move();
    EXPECT_EQ(door->Opened(), !c.rests) << c.undo;
    ASSERT_EQ(queued_.size(), 1u) << c.undo;
    EXPECT_EQ(queued_[0].actor, thing) << c.undo;
    EXPECT_EQ(queued_[0].input, c.undo + thing->UID());
    EXPECT_EQ(queued_[0].delay, 1min) << c.undo;
    EXPECT_EQ(queued_[0].jitter, 30s) << c.undo;

    // Doing it again changes nothing and keeps the one event.
    move();
    EXPECT_EQ(queued_.size(), 1u) << c.undo;
    EXPECT_TRUE(pending(0)) << c.undo;

    // Turning it back by hand cancels the return and queues nothing new.
    moveBack();
    EXPECT_EQ(door->Opened(), c.rests) << c.undo;
    EXPECT_FALSE(pending(0)) << c.undo;
    EXPECT_EQ(queued_.size(), 1u) << c.undo;

    // A second round queues afresh; the event's own command then brings it back to rest
    // without queueing anything more.
    move();
    ASSERT_EQ(queued_.size(), 2u) << c.undo;
    moveBack();
    EXPECT_EQ(queued_.size(), 2u) << c.undo;
  }
}

TEST_F(DoorTest, OnlyADoorWithAResetOrJitterReturnsByItself) {
  struct Case {
    std::chrono::nanoseconds reset;
    std::chrono::nanoseconds jitter;
    bool returns;
  } cases[] = {
      {0s, 0s, false},
      {0s, 30s, true},
      {1min, 0s, true},
      // A sum too large to hold is not zero.
      {std::chrono::nanoseconds::max(), std::chrono::nanoseconds::max(), true},
  };
  for (const Case& c : cases) {
    queued_.clear();
    auto door = NewDoor(East, false, c.reset, c.jitter);
    placeDoor(door);
    door->Open();
    EXPECT_EQ(queued_.size(), c.returns ? 1u : 0u) << c.reset.count() << " " << c.jitter.count();
    door->Close();
    door->Open();
    EXPECT_TRUE(door->Opened());
  }

  // A door outside any Thing still opens, but has no one to run its return.
  queued_.clear();
  auto loose = NewDoor(East, false, 1min, 0s);
  loose->Open();
  EXPECT_TRUE(loose->Opened());
  EXPECT_EQ(queued_.size(), 0u);
}

TEST_F(DoorTest, BothSidesShareOneState) {
  auto door = NewDoor(East, false, 1min, 0s);
  ThingPtr thing = placeDoor(door);
  door->OtherSide();

  ASSERT_EQ(eastInventory_->Contents().size(), 1u);
  EXPECT_THAT(eastInventory_->Disabled(), IsEmpty());
  ThingPtr far = eastInventory_->Contents().front();
  EXPECT_NE(far->UID(), thing->UID());
  EXPECT_EQ(FindName(*far).NameText(""), "the wooden door");
  has::Door& other = FindDoor(*far);
  ASSERT_TRUE(other.Found());
  EXPECT_EQ(other.Direction(), West);

  ThingPtr actor = Thing::New();
  auto vetoes = FindAllVetoes(*far);
  ASSERT_EQ(vetoes.size(), 1u);
  EXPECT_EQ(said(vetoes[0]->Check(*actor, {"W"})),
            "W: You cannot go west, the wooden door is blocking your way.");
  EXPECT_EQ(said(vetoes[0]->Check(*actor, {"E"})), "");

  // Opening the far side opens this one; the far side's Thing runs the return.
  other.Open();
  EXPECT_TRUE(door->Opened());
  EXPECT_EQ(said(door->Check(*actor, {"E"})), "");
  ASSERT_EQ(queued_.size(), 1u);
  EXPECT_EQ(queued_[0].input, "CLOSE " + far->UID());
  EXPECT_EQ(queued_[0].actor, far);
  // Closing this side meanwhile cancels the far side's return.
  door->Close();
  EXPECT_TRUE(other.Closed());
  EXPECT_FALSE(pending(0));

  // Either side asked again makes no third side.
  door->OtherSide();
  other.OtherSide();
  EXPECT_EQ(westInventory_->Contents().size(), 1u);
  EXPECT_EQ(eastInventory_->Contents().size(), 1u);

  // Freeing one side cancels a return the other side queued.
  door->Open();
  ASSERT_EQ(queued_.size(), 2u);
  EXPECT_TRUE(pending(1));
  eastInventory_->Disable(far);
  eastInventory_->Remove(far);
  far->Free();
  EXPECT_FALSE(pending(1));
}

TEST_F(DoorTest, OtherSideReportsWhyItCannotBeMade) {
  ThingPtr chest = Thing::New({NewName("a chest"), NewInventory()});
  auto inChest = [&](const ThingPtr& thing) {
    FindInventory(*chest).Add(thing);
    FindInventory(*chest).Enable(thing);
  };
  struct Case {
    const char* name;
    Direction direction;
    std::function<void(const ThingPtr&)> place;
    std::string want;
  } cases[] = {
      {"the wooden door", East, [](const ThingPtr&) {},
       "Parent of door \"the wooden door\" is nowhere, cannot create other side"},
      {"", East, [](const ThingPtr&) {},
       "Parent of door \"'door'\" is nowhere, cannot create other side"},
      {"the wooden door", East, inChest,
       "Parent of door \"the wooden door\" has no exits, cannot create other side"},
      {"the wooden door", North,
       [this](const ThingPtr& thing) {
         westInventory_->Add(thing);
         westInventory_->Enable(thing);
       },
       "There is no exit \"north\" for Door \"the wooden door\" to block, cannot add other side"},
  };
  for (const Case& c : cases) {
    auto door = NewDoor(c.direction, false, 0s, 0s);
    ThingPtr thing = Thing::New({door});
    if (*c.name != '\0') thing->Add(NewName(c.name));
    c.place(thing);
    const std::uint64_t things = internal::ThingCount();
    LogCapture log;
    door->OtherSide();
    EXPECT_THAT(log.Messages(), ElementsAre(c.want));
    // The copy made on the way is dropped, not placed anywhere...
    EXPECT_EQ(internal::ThingCount(), things) << c.want;
    EXPECT_THAT(eastInventory_->Contents(), IsEmpty()) << c.want;
    // ...and no second attempt is made.
    log.Clear();
    door->OtherSide();
    EXPECT_THAT(log.Messages(), IsEmpty()) << c.want;
  }
  chest->Free();

  // A door on no Thing says so, and tries again once it has one.
  LogCapture log;
  auto door = NewDoor(East, false, 0s, 0s);
  door->OtherSide();
  EXPECT_THAT(log.Messages(), ElementsAre("Door attribute has no parent"));
  placeDoor(door);
  door->OtherSide();
  EXPECT_EQ(eastInventory_->Contents().size(), 1u);
}

TEST_F(DoorTest, CopiesStartAtRestAndStandAlone) {
  struct Case {
    bool rests;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    auto door = NewDoor(Up, c.rests, 2min, 10s);
    ThingPtr thing = placeDoor(door);
    c.rests ? door->Close() : door->Open();
    {
      LogCapture quiet;
      door->OtherSide();  // no exit up: nothing is placed, but the state has had its try
    }

    auto copy = std::dynamic_pointer_cast<Door>(door->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Opened(), c.rests);
    EXPECT_EQ(copy->Direction(), Up);
    EXPECT_EQ(copy->Marshal().value, door->Marshal().value);
    EXPECT_EQ(copy->Parent(), nullptr);

    // The copy shares nothing: turning it leaves the original as it is, and it gets an
    // other side of its own.
    c.rests ? copy->Close() : copy->Open();
    c.rests ? copy->Open() : copy->Close();
    EXPECT_EQ(door->Opened(), !c.rests);
    FindExits(*west_).Link(Up, eastInventory_.get());
    placeDoor(copy);
    copy->OtherSide();
    ASSERT_EQ(eastInventory_->Contents().size(), 1u);
    EXPECT_EQ(FindDoor(*eastInventory_->Contents().front()).Direction(), Down);
    FindExits(*west_).Unlink(Up);
    for (const ThingPtr& placed : eastInventory_->Contents()) {
      eastInventory_->Disable(placed);
      eastInventory_->Remove(placed);
      placed->Free();
    }
  }

  // The absent Door copies to itself and does nothing.
  queued_.clear();
  ThingPtr bare = Thing::New();
  has::Door& absent = FindDoor(*bare);
  EXPECT_FALSE(absent.Found());
  EXPECT_EQ(absent.Copy().get(), &Door::Absent());
  absent.Open();
  absent.OtherSide();
  absent.Free();
  EXPECT_FALSE(absent.Opened());
  EXPECT_EQ(queued_.size(), 0u);
}

TEST(DoorFileTest, RoundTripThroughThings) {
  RegisterDoorKinds();
  struct Case {
    const char* door;
    const char* saved;
    bool open;
  } cases[] = {
      {"EXIT→E RESET→1M OPEN→FALSE", "EXIT→EAST JITTER→0S OPEN→FALSE RESET→1M", false},
      {"exit→u open→true jitter→90s", "EXIT→UP JITTER→1M30S OPEN→TRUE RESET→0S", true},
      // A bare OPEN is a true boolean.
      {"EXIT→SW OPEN", "EXIT→SOUTHWEST JITTER→0S OPEN→TRUE RESET→0S", true},
      // Not a direction: north, without a word in the log.
      {"EXIT→SIDEWAYS", "EXIT→NORTH JITTER→0S OPEN→FALSE RESET→0S", false},
      {"", "EXIT→NORTH JITTER→0S OPEN→FALSE RESET→0S", false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    ThingPtr thing = Thing::New();
    thing->Unmarshal(-1, recordjar::Record{{"DOOR", c.door}});
    EXPECT_THAT(log.Messages(), IsEmpty()) << c.door;
    EXPECT_EQ(FindDoor(*thing).Opened(), c.open) << c.door;
    const recordjar::Record record = thing->Marshal();
    const std::string saved(record.Value("door"));
    EXPECT_EQ(saved, c.saved) << c.door;

    ThingPtr again = Thing::New();
    again->Unmarshal(-1, recordjar::Record{{"DOOR", saved}});
    EXPECT_EQ(again->Marshal().Value("door"), c.saved) << c.door;
    EXPECT_EQ(FindDoor(*again).Opened(), c.open) << c.door;
  }

  // What is saved is the resting state, not whether the door stands open now.
  auto door = NewDoor(West, false, 0s, 0s);
  door->Open();
  EXPECT_EQ(door->Marshal().value, "EXIT→WEST JITTER→0S OPEN→FALSE RESET→0S");
  EXPECT_EQ(door->Marshal().name, "door");
}

TEST(DoorFileTest, UnknownKeysAreLoggedAndIgnored) {
  LogCapture log;
  has::AttributePtr made = Door::Absent().Unmarshal("EXIT→E COLOUR→RED RESET→5s");
  EXPECT_THAT(log.Messages(), ElementsAre("Door.unmarshal unknown attribute: \"COLOUR\": \"RED\""));
  EXPECT_EQ(made->Marshal().value, "EXIT→EAST JITTER→0S OPEN→FALSE RESET→5S");
}

TEST_F(DoorTest, DumpShowsTheStateAndTheTimeLeft) {
  auto door = NewDoor(East, false, 1min, 30s);
  placeDoor(door);
  const std::string head = "^`- " + ptr +
                           " attr::Door - exit: \"east\"\n"
                           "   `- " +
                           ptr + " attr::Door::State - reset: \"1m0s\", jitter: \"30s\", ";
  EXPECT_THAT(DumpLines(*door), MatchesRegex(head + "initially open: false, open: false\n"
                                                    "      `- 0x0 event::Cancel - due: expired\n"));
  door->Open();
  const std::string open = "initially open: false, open: true\n      `- " + ptr + " event::Cancel";
  EXPECT_THAT(DumpLines(*door), MatchesRegex(head + open + " - due: 1m0s\n"));
  // The time left is cut down to whole seconds; once it is gone the event counts as due.
  now_ += 30s + 500ms;
  EXPECT_THAT(DumpLines(*door), MatchesRegex(head + open + " - due: 29s\n"));
  now_ += 29s;
  EXPECT_THAT(DumpLines(*door), MatchesRegex(head + open + " - due: expired\n"));
}

}  // namespace
}  // namespace attr
