// Bodies: occupying and freeing slots, missing slots, what is in the way, items that have
// gone, copies, the player body, files and dumps.

#include "attr/body.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "attr/holdable.h"
#include "attr/internal/registry.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/wearable.h"
#include "attr/wieldable.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"

namespace attr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAre;
using testing_support::DumpLines;
using testing_support::LogCapture;

// Dumps print addresses, which differ from run to run, so the expected dump patterns below splice
// in this regular expression instead of a fixed value.
const std::string ptr = "0x[0-9a-f]+";

// Each slot as NAME=item (the item's name, "-" when free), a missing one as !NAME.
std::string state(const Body& body) {
  std::string out;
  for (const Body::slot& s : body.Slots()) {
    if (!out.empty()) out.push_back(' ');
    // The missing bit is tested first, so such a slot is shown by name only, with no "=item" part.
    // An empty body gives an empty string, since the separating space is added only between
    // entries.
    if ((s.usage & Body::missing) != 0) {
      out += "!" + s.ref.String();
      continue;
    }
    // The slot refers to its item weakly. If the last owner has dropped the item, lock() gives
    // null and the slot reads as free, even with a usage bit still set.
    const ThingPtr used = (s.usage & Body::inUse) != 0 ? s.used.lock() : nullptr;
    out += s.ref.String() + "=" + (used != nullptr ? FindName(*used).NameText("?") : "-");
  }
  return out;
}

// Reads the body the way a file's field is read, by asking the absent Body to unmarshal the text.
// The cast gives null for any other attribute type, and callers dereference the result unchecked.
std::shared_ptr<Body> bodyFrom(std::string_view field) {
  return std::dynamic_pointer_cast<Body>(Body::Absent().Unmarshal(field));
}

// An item called `name` that needs `slots` for every purpose.
ThingPtr item(const std::string& name, const std::vector<std::string>& slots) {
  // The same slot list goes to all three attributes, so a test can hold, wear or wield the one
  // item and expect the same slots to be taken each time.
  return Thing::New({NewName(name), NewHoldable(slots), NewWearable(slots), NewWieldable(slots)});
}

std::vector<std::string> names(const std::vector<ThingPtr>& things) {
  std::vector<std::string> out;
  for (const ThingPtr& t : things) out.push_back(FindName(*t).NameText("?"));
  return out;
}

TEST(BodyTest, OccupyingTakesFreeSlotsOrNothing) {
  struct Step {
    std::string item;
    std::vector<std::string> slots;
    bool ok;
  };
  // The steps of a case run in order on one body, so a later step meets the slots earlier ones
  // took. The wanted text is the state after the last step, failed steps included.
  struct Case {
    std::string name;
    std::string body;
    std::vector<Step> steps;
    std::string want;
  } cases[] = {
      {"two hands, then a third",
       "HAND→2",
       {{"sword", {"HAND", "HAND"}, true}, {"dagger", {"HAND"}, false}},
       "HAND=sword HAND=sword"},
      {"one hand each",
       "HAND→2",
       {{"sword", {"HAND"}, true}, {"dagger", {"HAND"}, true}},
       "HAND=sword HAND=dagger"},
      {"a missing hand is never used",
       "HAND→1 !HAND→1",
       {{"staff", {"HAND", "HAND"}, false}, {"torch", {"HAND"}, true}},
       "!HAND HAND=torch"},
      {"no such slot", "HAND", {{"helmet", {"HEAD"}, false}}, "HAND=-"},
      // The slots taken before the one that failed are given back.
      {"a failure gives back what it took",
       "FINGER HAND",
       {{"gauntlet", {"FINGER", "HAND", "HAND"}, false}},
       "FINGER=- HAND=-"},
      {"no slots needed", "HAND", {{"thought", {}, true}}, "HAND=-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = bodyFrom(c.body);
    // Slots do not own their items, so something must keep them alive until the state is compared.
    // Without this vector each item would go at the end of its step and its slots would read as
    // "-".
    std::vector<ThingPtr> keep;
    for (const Step& step : c.steps) {
      keep.push_back(item(step.item, step.slots));
      EXPECT_EQ(body->Wield(FindWieldable(*keep.back())), step.ok) << step.item;
    }
    EXPECT_EQ(state(*body), c.want);
  }
}

TEST(BodyTest, EachPurposeSetsItsBitAndWord) {
  auto body = NewBody({"HEAD", "HAND", "BACK"});
  ThingPtr helmet = item("helmet", {"HEAD"});
  ThingPtr sword = item("sword", {"HAND"});
  ThingPtr cloak = item("cloak", {"BACK"});
  // Needs a HAND just as the sword does but is never put to use. It shows that the answers depend
  // on which item sits in a slot, not on which slots an item asks for.
  ThingPtr pebble = item("pebble", {"HAND"});
  ASSERT_TRUE(body->Wear(FindWearable(*helmet)));
  ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
  ASSERT_TRUE(body->Hold(*FindHoldable(*cloak)));

  EXPECT_EQ(body->Usage(*helmet), "wearing");
  EXPECT_EQ(body->Usage(*sword), "wielding");
  EXPECT_EQ(body->Usage(*cloak), "holding");
  EXPECT_EQ(body->Usage(*pebble), "");
  EXPECT_TRUE(body->Using(*sword));
  EXPECT_FALSE(body->Using(*pebble));
  EXPECT_THAT(names(body->Wearing()), ElementsAre("helmet"));
  EXPECT_THAT(names(body->Wielding()), ElementsAre("sword"));
  EXPECT_THAT(names(body->Holding()), ElementsAre("cloak"));
  // The whole usage value is compared, not one bit of it, so a purpose that also set another
  // purpose's bit would fail here.
  EXPECT_EQ(body->Slots()[0].usage, Body::wearing);
  EXPECT_EQ(body->Slots()[1].usage, Body::wielding);
  EXPECT_EQ(body->Slots()[2].usage, Body::holding);
  // Whatever the purpose, the slots an item takes are named in body order.
  EXPECT_THAT(body->SlotsOf(*helmet), ElementsAre("HEAD"));
  EXPECT_THAT(body->SlotsOf(*cloak), ElementsAre("BACK"));
  EXPECT_THAT(body->SlotsOf(*pebble), IsEmpty());
}

TEST(BodyTest, SlotsOfFollowsTheBodyNotTheItem) {
  // A gauntlet that needs FINGER before HAND is named as the body lists the slots it took,
  // and an item that has gone occupies nothing.
  auto body = NewBody({"HAND", "HEAD", "FINGER"});
  // The item lists FINGER then HAND, while the body has HAND at 0 and FINGER at 2, so walking the
  // body gives HAND, FINGER.
  ThingPtr gauntlet = item("gauntlet", {"FINGER", "HAND"});
  ASSERT_TRUE(body->Wear(FindWearable(*gauntlet)));
  EXPECT_THAT(body->SlotsOf(*gauntlet), ElementsAre("HAND", "FINGER"));
  // Freeing leaves the Thing itself in memory while this pointer owns it, so it can still be
  // passed to SlotsOf below.
  gauntlet->Free();
  EXPECT_THAT(body->SlotsOf(*gauntlet), IsEmpty());
}

TEST(BodyTest, RemoveFreesEverySlotOfTheItemAndKeepsMissingOnes) {
  // A body read from a field has its slots sorted, not in the order written: the missing FINGER
  // comes first here though the field names it last. The index 0 used further down relies on that.
  auto body = bodyFrom("HAND→2 !FINGER");
  ThingPtr sword = item("sword", {"HAND", "HAND"});
  ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
  // A two-handed sword is wielded once, however many slots it takes.
  EXPECT_THAT(names(body->Wielding()), ElementsAre("sword"));

  EXPECT_THAT(body->SlotsOf(*sword), ElementsAre("HAND", "HAND"));

  body->Remove(*sword);
  EXPECT_EQ(state(*body), "!FINGER HAND=- HAND=-");
  EXPECT_THAT(body->SlotsOf(*sword), IsEmpty());
  // Freeing slots must clear only the use of them. If the missing bit were wiped too, the body
  // would gain a usable FINGER.
  EXPECT_EQ(body->Slots()[0].usage, Body::missing);
  EXPECT_EQ(body->Usage(*sword), "");
  EXPECT_THAT(body->Wielding(), IsEmpty());

  ThingPtr ring = item("ring", {"HAND"});
  ThingPtr pebble = item("pebble", {"HAND"});
  ASSERT_TRUE(body->Wear(FindWearable(*ring)));
  ASSERT_TRUE(body->Hold(*FindHoldable(*pebble)));
  // The two hands are in use for different purposes, one worn and one held, so this must clear
  // slots whatever their usage.
  body->RemoveAll();
  EXPECT_EQ(state(*body), "!FINGER HAND=- HAND=-");
}

TEST(BodyTest, HasCountsSlotsThatAreNotMissing) {
  // Usable are one HAND and two FINGERs; the missing HAND does not count. Each reference asked for
  // needs a slot of its own, so HAND twice fails, while FINGER, HAND, FINGER succeeds in any
  // order. An empty list answers false, although wielding an item that needs no slots succeeds.
  auto body = bodyFrom("HAND→1 !HAND→1 FINGER→2");
  ThingPtr ring = item("ring", {"FINGER"});
  ASSERT_TRUE(body->Wear(FindWearable(*ring)));
  struct Case {
    std::vector<std::string> refs;
    bool want;
  } cases[] = {
      {{"HAND"}, true},
      {{"HAND", "HAND"}, false},
      {{}, false},
      {{"FINGER", "FINGER"}, true},  // occupied slots count too
      {{"FINGER", "HAND", "FINGER"}, true},
      {{"FINGER", "FINGER", "FINGER"}, false},
      {{"TAIL"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body->Has(c.refs), c.want) << ::testing::PrintToString(c.refs);
  }
  EXPECT_FALSE(Body::Absent().Has(std::vector<std::string>{"HAND"}));
}

TEST(BodyTest, UsedByNamesWhatIsInTheWay) {
  // By index, the dagger gets slot 0, the staff slots 2 and 4, and the ring slot 3, while slot 1
  // is missing and stays out of it.
  auto body = NewBody({"HAND", "!HAND", "HAND", "FINGER", "HAND"});
  ThingPtr dagger = item("dagger", {"HAND"});
  ThingPtr staff = item("staff", {"HAND", "HAND"});
  ThingPtr ring = item("ring", {"FINGER"});
  // The dagger takes the first hand, the staff the next two that are not missing.
  ASSERT_TRUE(body->Wield(FindWieldable(*dagger)));
  ASSERT_TRUE(body->Wield(FindWieldable(*staff)));
  ASSERT_TRUE(body->Wear(FindWearable(*ring)));

  // Each occupied slot that matches strikes one reference off the wanted list. The dagger in slot
  // 0 uses up the single HAND, so the staff is not reached.
  EXPECT_THAT(names(body->UsedBy(std::vector<std::string>{"HAND"})), ElementsAre("dagger"));
  EXPECT_THAT(names(body->UsedBy(std::vector<std::string>{"HAND", "HAND"})),
              UnorderedElementsAre("dagger", "staff"));
  // The three HANDs match slots 0, 2 and 4, two of which hold the staff, yet it is named once.
  EXPECT_THAT(names(body->UsedBy(std::vector<std::string>{"HAND", "HAND", "HAND", "FINGER"})),
              UnorderedElementsAre("dagger", "staff", "ring"));

  // A free slot takes nothing off the list, so the occupied one after it is named.
  body->Remove(*dagger);
  EXPECT_THAT(names(body->UsedBy(std::vector<std::string>{"HAND"})), ElementsAre("staff"));
  // A slot the body does not have is no obstacle an item could be blamed for, so the answer is
  // empty rather than an error.
  EXPECT_THAT(body->UsedBy(std::vector<std::string>{"TAIL"}), IsEmpty());
}

TEST(BodyTest, AnItemThatIsGoneOccupiesNothing) {
  struct Case {
    std::string name;
    bool reclaim;  // drop the last owner as well as freeing it
  } cases[] = {{"freed", false}, {"reclaimed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = NewBody({"HAND"});
    ThingPtr sword = item("sword", {"HAND"});
    ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
    // Kept as a plain pointer so that it does not own the sword. In the reclaimed case it dangles
    // after the reset, which is why it is dereferenced only in the other case.
    const Thing* was = sword.get();
    sword->Free();
    if (c.reclaim) sword.reset();

    EXPECT_THAT(body->Wielding(), IsEmpty());
    EXPECT_THAT(body->UsedBy(std::vector<std::string>{"HAND"}), IsEmpty());
    if (!c.reclaim) {
      EXPECT_FALSE(body->Using(*was));
    }
    EXPECT_THAT(DumpLines(*body), ::testing::HasSubstr("usageBits: 00000000 []"));
    // The slot is free for the next item.
    ThingPtr torch = item("torch", {"HAND"});
    EXPECT_TRUE(body->Hold(*FindHoldable(*torch)));
    EXPECT_EQ(state(*body), "HAND=torch");
  }
}

TEST(BodyTest, CopyKeepsTheSlotsButNoneOfTheItems) {
  auto body = NewBody({"HAND", "!HAND", "HEAD"});
  ThingPtr sword = item("sword", {"HAND"});
  ASSERT_TRUE(body->Wield(FindWieldable(*sword)));

  auto copy = std::dynamic_pointer_cast<Body>(body->Copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(state(*copy), "HAND=- !HAND HEAD=-");
  // The cleared usage bits alone would make the state look right, so the references themselves are
  // checked too: a copy must not keep a link to the source's items.
  for (const Body::slot& s : copy->Slots()) EXPECT_TRUE(s.used.expired());
  EXPECT_FALSE(copy->Using(*sword));
  // Copying the attribute alone does not tie the copy to a Thing.
  EXPECT_EQ(copy->Parent(), nullptr);
  // The source keeps what it uses, and the two change independently.
  EXPECT_EQ(state(*body), "HAND=sword !HAND HEAD=-");
  ThingPtr helmet = item("helmet", {"HEAD"});
  ASSERT_TRUE(copy->Wear(FindWearable(*helmet)));
  EXPECT_FALSE(body->Using(*helmet));

  EXPECT_FALSE(Body::Absent().Copy()->Found());
}

TEST(BodyTest, FreeLetsGoOfEverything) {
  auto body = NewBody({"HAND", "HEAD"});
  ThingPtr owner = Thing::New({body});
  ThingPtr sword = item("sword", {"HAND"});
  ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
  // Freeing the owner frees its attributes with it. The test's own shared pointer keeps the Body
  // object readable afterwards.
  owner->Free();
  EXPECT_THAT(body->Slots(), IsEmpty());
  EXPECT_EQ(body->Parent(), nullptr);
  EXPECT_FALSE(body->Using(*sword));
  // The item is only referred to, never owned or freed by the body.
  EXPECT_FALSE(sword->Freed());
}

// The absent Body stands in where a Thing has none, as the last check shows for the sword, so
// callers need no null test. It must refuse every item, or one caller's use would show up for the
// others.
TEST(BodyTest, AbsentBodyAnswersNeutrallyAndChangesNothing) {
  Body& absent = Body::Absent();
  ThingPtr sword = item("sword", {"HAND"});
  EXPECT_FALSE(absent.Found());
  EXPECT_FALSE(absent.Wield(FindWieldable(*sword)));
  EXPECT_FALSE(absent.Hold(*FindHoldable(*sword)));
  EXPECT_EQ(absent.Usage(*sword), "");
  EXPECT_THAT(absent.SlotsOf(*sword), IsEmpty());
  EXPECT_THAT(absent.UsedBy(std::vector<std::string>{"HAND"}), IsEmpty());
  absent.RemoveAll();
  EXPECT_EQ(absent.Marshal().name, "");
  EXPECT_FALSE(FindBody(*sword).Found());
}

TEST(BodyTest, PlayerBody) {
  auto body = NewPlayerBody();
  // Head 11, two arms of 11, torso 4 and two legs of 5 make 47.
  ASSERT_EQ(body->Slots().size(), 47u);
  std::vector<std::string> refs;
  for (const Body::slot& s : body->Slots()) {
    EXPECT_EQ(s.usage, 0) << s.ref.View();
    refs.push_back(s.ref.String());
  }
  const std::vector<std::string> head{"HEAD", "FACE",  "EAR",       "EYE",       "NOSE", "EYE",
                                      "EAR",  "MOUTH", "UPPER_LIP", "LOWER_LIP", "NECK"};
  const std::vector<std::string> arm{"SHOULDER", "UPPER_ARM", "ELBOW",  "LOWER_ARM",
                                     "WRIST",    "HAND",      "FINGER", "FINGER",
                                     "FINGER",   "FINGER",    "THUMB"};
  const std::vector<std::string> torso{"BACK", "CHEST", "WAIST", "PELVIS"};
  const std::vector<std::string> leg{"UPPER_LEG", "KNEE", "LOWER_LEG", "ANKLE", "FOOT"};
  std::vector<std::string> want = head;
  // Arms and legs are listed twice, each limb complete before the next begins. A change to the
  // order of the player's slots breaks the comparison even when the counts stay the same.
  for (const auto* part : {&arm, &arm, &torso, &leg, &leg}) {
    want.insert(want.end(), part->begin(), part->end());
  }
  EXPECT_EQ(refs, want);
  EXPECT_EQ(PlayerSlots(), want);
  EXPECT_EQ(body->Marshal().name, "body");
  // The saved form groups slots by name in alphabetical order, so the two arms' four fingers each
  // become FINGER→8 and the layout by limb is not kept.
  EXPECT_EQ(body->Marshal().value,
            "ANKLE→2 BACK→1 CHEST→1 EAR→2 ELBOW→2 EYE→2 FACE→1 FINGER→8 FOOT→2 HAND→2 HEAD→1 "
            "KNEE→2 LOWER_ARM→2 LOWER_LEG→2 LOWER_LIP→1 MOUTH→1 NECK→1 NOSE→1 PELVIS→1 "
            "SHOULDER→2 THUMB→2 UPPER_ARM→2 UPPER_LEG→2 UPPER_LIP→1 WAIST→1 WRIST→2");
}

TEST(BodyFileTest, CountsOfSlots) {
  // A name without a count, or with one that cannot be read as a number, gives one slot; zero or a
  // negative count gives none. A single plus sign is accepted, but "+-2" is unreadable and so
  // gives one. Names are put in upper case, also after the "!".
  struct Case {
    std::string field;
    std::string want;
  } cases[] = {
      {"HEAD", "HEAD=-"},
      {"HEAD→0", ""},
      {"HEAD→-3", ""},
      {"HEAD→two", "HEAD=-"},
      {"HEAD→+2", "HEAD=- HEAD=-"},
      {"HEAD→+-2", "HEAD=-"},
      {"HEAD→2x", "HEAD=-"},
      {"HEAD→99999999999999999999999", "HEAD=-"},  // too large to be a number
      {"head→1 hand→2 !finger→1", "!FINGER HAND=- HAND=- HEAD=-"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(state(*bodyFrom(c.field)), c.want) << c.field;
  }
}

TEST(BodyFileTest, HostileCountsAreCapped) {
  LogCapture log;
  auto body = bodyFrom("HAND→200 HEAD→2000000000 TAIL→9");
  // HAND takes 200 of the 256 slots, HEAD the remaining 56 and TAIL none, so the last slot is a
  // HEAD. The count must be cut while slots are being made, not after two billion of them exist.
  EXPECT_EQ(body->Slots().size(), maxSlots);
  EXPECT_EQ(body->Slots().back().ref.View(), "HEAD");
  EXPECT_THAT(
      log.Messages(),
      ElementsAre("Too many slots, keeping the first 256: \"HAND→200 HEAD→2000000000 TAIL→9\""));
}

TEST(BodyFileTest, RoundTripThroughARecord) {
  RegisterEquipmentKinds();
  // The second call shows that registering the same kinds again does no harm.
  RegisterEquipmentKinds();
  // These fields are already in the form Marshal writes, sorted and with explicit counts, so they
  // can come back unchanged; a bare "HAND" would return as "HAND→1". The empty field still gives a
  // body, one without slots.
  for (const std::string field : {"!HAND→1 HAND→1", "FINGER→4 HEAD→1 TAIL→1", ""}) {
    ThingPtr thing = Thing::New();
    LogCapture log;
    thing->Unmarshal(-1, recordjar::Record{{"BODY", field}});
    EXPECT_THAT(log.Messages(), IsEmpty());
    ASSERT_TRUE(FindBody(*thing).Found());
    EXPECT_EQ(thing->Marshal().Value("body"), field);
  }
  // Slot use is not saved with the body.
  auto body = NewBody({"HAND"});
  ThingPtr sword = item("sword", {"HAND"});
  ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
  EXPECT_EQ(body->Marshal().value, "HAND→1");
}

TEST(BodyTest, DumpShowsEverySlot) {
  auto body = NewBody({"HAND", "!HAND", "HEAD"});
  ThingPtr sword = item("a sword", {"HAND"});
  // Has no name attribute, so the dump falls back to "Something" for it.
  ThingPtr nameless = Thing::New({NewWearable({"HEAD"})});
  ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
  ASSERT_TRUE(body->Wear(FindWearable(*nameless)));
  // The pattern must match the whole dump, so an extra line or field fails. A missing slot has no
  // "inuse" part, and the last slot is drawn with a different branch mark from those before it.
  EXPECT_THAT(DumpLines(*body),
              MatchesRegex("`- " + ptr + " attr::Body\n" +
                           "   \\|- attr::Body::slot - ref: \"HAND\", inuse: " + ptr +
                           " \"a sword\", usageBits: 00000100 \\[wielding\\]\n"
                           "   \\|- attr::Body::slot - ref: \"HAND\", usageBits: 00000001 "
                           "\\[missing\\]\n"
                           "   `- attr::Body::slot - ref: \"HEAD\", inuse: " +
                           ptr + " \"Something\", usageBits: 00000010 \\[wearing\\]\n"));
  EXPECT_THAT(DumpLines(*NewBody({})), MatchesRegex("`- " + ptr + " attr::Body\n"));
}

}  // namespace
}  // namespace attr
