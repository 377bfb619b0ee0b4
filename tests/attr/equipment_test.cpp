// Equipment: items that can be held, worn or wielded, the junk veto of items in use, and
// the owner's equipment: equipped from its inventory on load and reset, written from its
// body on saving.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attr/body.h"
#include "attr/holdable.h"
#include "attr/holding.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "attr/wearable.h"
#include "attr/wearing.h"
#include "attr/wieldable.h"
#include "attr/wielding.h"
#include "recordjar/record.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"
#include "text/unicode.h"

namespace attr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using testing_support::DumpLine;
using testing_support::LogCapture;

// Matches an address as the dumps print it. MatchesRegex must match the whole text, so each dump
// test spells out the rest of the line around it.
const std::string ptr = "0x[0-9a-f]+";

// "" for no veto, else "COMMAND: message".
std::string said(const has::VetoPtr& veto) {
  return veto == nullptr ? "" : veto->Command() + ": " + veto->Message();
}

// Every kind is read through the registry, as the loaders read them.
ThingPtr fromRecord(const recordjar::Record& record) {
  // Registration comes before Unmarshal, which finds the kind for each field in the registry. It
  // runs on every call, several times in some tests, so registering twice must do no harm.
  RegisterKinds();
  RegisterEquipmentKinds();
  ThingPtr thing = Thing::New();
  thing->Unmarshal(-1, record);
  return thing;
}

// A saved record as the reader gives it back: field names upper-cased.
recordjar::Record asRead(const recordjar::Record& saved) {
  recordjar::Record record;
  for (const auto [name, value] : saved) record.Set(text::Upper(name), value);
  return record;
}

// `items` placed in `owner`'s inventory, which is made if it has none.
void carry(const ThingPtr& owner, const std::vector<ThingPtr>& items) {
  has::Inventory& inventory = FindInventory(*owner);
  // FindInventory hands back a reference even when the owner has no inventory, so Found() decides
  // whether one has to be made.
  if (!inventory.Found()) {
    owner->Add(NewInventory(items));
    return;
  }
  for (const ThingPtr& item : items) {
    // Adding alone is not relied on: the load hooks overlook items that are disabled, so each item
    // is enabled as well.
    inventory.Add(item);
    inventory.Enable(item);
  }
}

TEST(HoldableTest, PlainThingsFitInOneHandCreaturesOnlyIfTheySaySo) {
  ThingPtr pebble = Thing::New({NewName("a pebble")});
  // Held by shared_ptr, unlike the references FindWearable and FindWieldable give, because this
  // Holdable is made for the pebble and no Thing owns it.
  std::shared_ptr<has::Holdable> hand = FindHoldable(*pebble);
  ASSERT_TRUE(hand->Found());
  EXPECT_THAT(hand->Slots(), ElementsAre("HAND"));
  // The parent is set even though the attribute was never added. Hold below receives only the
  // Holdable, while Usage is asked about the Thing, so the parent is what links the two.
  EXPECT_EQ(hand->Parent(), pebble.get());
  // Not added to the Thing, so not asked about vetoes.
  EXPECT_THAT(FindAllVetoes(*pebble), IsEmpty());
  auto owner = NewBody({"HAND"});
  EXPECT_TRUE(owner->Hold(*hand));
  EXPECT_EQ(owner->Usage(*pebble), "holding");

  // Having a body is what marks a creature: the cat gets no Holdable made for it, and a body with
  // a free HAND refuses the absent one.
  ThingPtr cat = Thing::New({NewName("a cat"), NewBody({"PAW"})});
  EXPECT_FALSE(FindHoldable(*cat)->Found());
  EXPECT_FALSE(NewBody({"HAND"})->Hold(*FindHoldable(*cat)));

  // An attribute of its own takes precedence over the creature rule: the crab has a body, yet its
  // own Holdable is returned and none is made.
  auto claws = NewHoldable({"PAW", "PAW"});
  ThingPtr crab = Thing::New({NewBody({"CLAW"}), claws});
  EXPECT_EQ(FindHoldable(*crab).get(), static_cast<has::Holdable*>(claws.get()));
}

TEST(SlotAttributeTest, OfferSlotableAndVetoes) {
  for (const ThingPtr& thing :
       {Thing::New({NewHoldable({"HAND"})}), Thing::New({NewWearable({"HAND"})}),
        Thing::New({NewWieldable({"HAND"})})}) {
    // Asked for by the shared interface rather than the concrete type, so holdable, wearable and
    // wieldable items can be treated alike. Each attribute is also its own single veto checker.
    EXPECT_EQ(thing->FindAttrs<has::Slotable>().size(), 1u);
    EXPECT_EQ(FindAllVetoes(*thing).size(), 1u);
    EXPECT_THAT(thing->FindAttrs<has::Slotable>().front()->Slots(), ElementsAre("HAND"));
  }
  // The temporary Thing lives only until the end of the full expression, so the reference found on
  // it has to be used within the same statement.
  EXPECT_TRUE(FindWearable(*Thing::New({NewWearable({"HAND"})})).Found());
  EXPECT_FALSE(FindWieldable(*Thing::New()).Found());
  EXPECT_THAT(FindWieldable(*Thing::New()).Slots(), IsEmpty());
}

TEST(SlotAttributeTest, FieldsAndCopies) {
  // A field is a list of slot and count pairs, stored as one entry per slot. HAND→2 becomes HAND,
  // HAND and is written back as HAND→2; a missing count, or one that is no number such as x, means
  // 1; a count of 0 leaves no slot. Names are upper-cased and sorted, so "hand→1 finger→x" is
  // written as "FINGER→1 HAND→1".
  struct Case {
    std::string field;
    std::vector<std::string> slots;
    std::string written;
  } cases[] = {
      {"HAND→2", {"HAND", "HAND"}, "HAND→2"},
      {"HAND", {"HAND"}, "HAND→1"},
      {"hand→1 finger→x", {"FINGER", "HAND"}, "FINGER→1 HAND→1"},
      {"HAND→0", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The same text goes to all three kinds, so one case shows that they read, copy and write
    // slots identically.
    ThingPtr thing =
        fromRecord({{"HOLDABLE", c.field}, {"WEARABLE", c.field}, {"WIELDABLE", c.field}});
    const std::vector<has::Slotable*> slotables = thing->FindAttrs<has::Slotable>();
    ASSERT_EQ(slotables.size(), 3u);
    for (has::Slotable* s : slotables) {
      EXPECT_EQ(s->Slots(), c.slots);
      const has::AttributePtr copy = s->Copy();
      // Copies share the one list.
      EXPECT_EQ(&dynamic_cast<has::Slotable&>(*copy).Slots(), &s->Slots());
    }
    const recordjar::Record record = thing->Marshal();
    EXPECT_EQ(record.Value("holdable"), c.written);
    EXPECT_EQ(record.Value("wearable"), c.written);
    EXPECT_EQ(record.Value("wieldable"), c.written);
  }
  EXPECT_EQ(Wieldable::Absent().Marshal().name, "");
}

TEST(SlotAttributeTest, Dumps) {
  // Slot attributes print a count and repeat duplicate slots, separated by commas. Wearing prints
  // its references without a count, separated by spaces and in sorted order: B, A comes out as "A"
  // "B".
  EXPECT_THAT(DumpLine(*NewWieldable({"HAND", "HAND"})),
              MatchesRegex(ptr + " attr::Wieldable - slots: 2 \\[\"HAND\", \"HAND\"\\]"));
  EXPECT_THAT(DumpLine(*NewHoldable({})), MatchesRegex(ptr + " attr::Holdable - slots: 0 \\[\\]"));
  EXPECT_THAT(DumpLine(*NewWearing({"B", "A"})),
              MatchesRegex(ptr + " attr::Wearing - \\[\"A\" \"B\"\\]"));
}

// An actor that wields a sword, wears a ring and carries an apple.
class JunkVetoTest : public ::testing::Test {
 protected:
  JunkVetoTest() {
    // The actor has no inventory yet, so this call makes one. The results of Wield and Wear are
    // not checked here; a failure would show up as a missing veto in the first cases of the test.
    carry(actor_, {sword_, ring_, apple_});
    body_->Wield(FindWieldable(*sword_));
    body_->Wear(FindWearable(*ring_));
  }

  // Asks the item's checkers in turn and returns the first veto, or null when none objects. The
  // sword has two checkers, one for each of its slot attributes.
  has::VetoPtr check(const ThingPtr& item, const Thing& actor,
                     std::vector<std::string_view> words) {
    for (has::Vetoes* checker : FindAllVetoes(*item)) {
      if (has::VetoPtr veto = checker->Check(actor, words)) return veto;
    }
    return nullptr;
  }

  // Must stay declared before actor_: members are initialised in declaration order, and actor_ is
  // built with this body.
  std::shared_ptr<Body> body_ = NewBody({"HAND", "FINGER"});
  ThingPtr actor_ = Thing::New({NewName("you"), body_});
  ThingPtr sword_ = Thing::New({NewName("a sword"), NewWieldable({"HAND"}), NewHoldable({"HAND"})});
  ThingPtr ring_ = Thing::New({NewWearable({"FINGER"})});
  ThingPtr apple_ = Thing::New({NewName("an apple"), NewHoldable({"HAND"})});
};

TEST_F(JunkVetoTest, ItemsInUseRefuseJunk) {
  // Both fail to be the user in different ways: the stranger has a body that does not use the
  // sword, the ghost has no body to ask.
  ThingPtr stranger = Thing::New({NewBody({"HAND"})});
  ThingPtr ghost = Thing::New();
  // The veto depends on the actor's body and on an exact, upper-case JUNK anywhere among the
  // words. For DROP JUNK the veto therefore names JUNK, not the first word. The message turns "a
  // sword" into "the sword", and a nameless item into "something".
  struct Case {
    std::string name;
    ThingPtr item;
    const Thing* actor;
    std::vector<std::string_view> words;
    std::string want;
  } cases[] = {
      {"wielded",
       sword_,
       actor_.get(),
       {"JUNK"},
       "JUNK: You connot junk the sword while wielding it."},
      {"worn, nameless",
       ring_,
       actor_.get(),
       {"JUNK"},
       "JUNK: You connot junk something while wearing it."},
      {"a later word",
       sword_,
       actor_.get(),
       {"DROP", "JUNK"},
       "JUNK: You connot junk the sword while wielding it."},
      {"only the exact word", sword_, actor_.get(), {"junk"}, ""},
      {"another command", sword_, actor_.get(), {"DROP"}, ""},
      {"not in use", apple_, actor_.get(), {"JUNK"}, ""},
      {"used by someone else", sword_, stranger.get(), {"JUNK"}, ""},
      {"an actor without body", sword_, ghost.get(), {"JUNK"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(said(check(c.item, *c.actor, c.words)), c.want) << c.name;
  }
  // The item keeps no mark of having been used: once the body lets go of it, the same question
  // gets no veto.
  body_->RemoveAll();
  EXPECT_EQ(said(check(sword_, *actor_, {"JUNK"})), "");
}

// A goblin read from records with its items, as the zone loader reads them.
class LoadHookTest : public ::testing::Test {
 protected:
  ThingPtr goblin(std::vector<std::pair<std::string_view, std::string_view>> fields) {
    recordjar::Record record;
    record.Set("REF", "GOBLIN");
    record.Set("NAME", "a goblin");
    for (const auto& [name, value] : fields) record.Set(name, value);
    // The load hooks are deliberately not run here, so a test can change the inventory or start
    // capturing the log before it calls them.
    ThingPtr owner = fromRecord(record);
    // One item for each situation: a one-handed weapon, a two-handed one, something to wear, a
    // plain Thing that can be held without saying so, and a creature that cannot be held. The
    // usage fields refer to them by REF.
    carry(owner, {fromRecord({{"REF", "SWORD"}, {"NAME", "a sword"}, {"WIELDABLE", "HAND"}}),
                  fromRecord({{"REF", "AXE"}, {"NAME", "an axe"}, {"WIELDABLE", "HAND→2"}}),
                  fromRecord({{"REF", "CLOAK"}, {"NAME", "a cloak"}, {"WEARABLE", "BACK"}}),
                  fromRecord({{"REF", "TORCH"}, {"NAME", "a torch"}}),
                  fromRecord({{"REF", "RAT"}, {"NAME", "a rat"}, {"BODY", "PAW→4"}})});
    return owner;
  }

  // What each carried item is used for, "REF:usage", for those in use.
  static std::vector<std::string> uses(const ThingPtr& owner) {
    std::vector<std::string> out;
    for (const ThingPtr& item : FindInventory(*owner).Contents()) {
      // An owner without a body yields an empty usage for each item, so the result is simply
      // empty.
      const std::string_view usage = FindBody(*owner).Usage(*item);
      if (!usage.empty()) out.push_back(std::string(item->Ref()) + ":" + std::string(usage));
    }
    return out;
  }
};

TEST_F(LoadHookTest, EquipsFromTheInventoryAndLogsWhatItCannot) {
  const std::string says = "  \"a goblin\", ref: \"GOBLIN\"";
  // In the case with full slots, the axe takes both entries of HAND→2 and leaves none for the
  // sword, which is skipped silently. A missing item or one of the wrong kind is logged, and the
  // remaining references are still tried: LAMP is reported and TORCH is held.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    std::vector<std::string> log;
    std::vector<std::string> uses;
  } cases[] = {
      {"everything",
       {{"BODY", "HAND→2 BACK"}, {"WIELDING", "SWORD"}, {"WEARING", "CLOAK"}, {"HOLDING", "TORCH"}},
       {},
       {"SWORD:wielding", "CLOAK:wearing", "TORCH:holding"}},
      {"an item not carried",
       {{"BODY", "HAND→2"}, {"HOLDING", "LAMP TORCH"}},
       {says + ", holdable item not found in inventory, ref: \"LAMP\""},
       {"TORCH:holding"}},
      {"items of the wrong kind",
       {{"BODY", "HAND→2 BACK"}, {"WEARING", "SWORD CLOAK"}, {"HOLDING", "RAT"}},
       {says + " - \"a rat\", not a holdable item, ref: \"RAT\"",
        says + " - \"a sword\", not a wearable item, ref: \"SWORD\""},
       {"CLOAK:wearing"}},
      {"no body",
       {{"WIELDING", "SWORD"}, {"WEARING", "CLOAK"}},
       {says + " - body not found, cannot wear items",
        says + " - body not found, cannot wield items"},
       {}},
      // The axe needs both hands and the sword has one: no line for what does not fit.
      {"slots full", {{"BODY", "HAND→2"}, {"WIELDING", "AXE SWORD"}}, {}, {"AXE:wielding"}},
      {"duplicates collapse",
       {{"BODY", "HAND→2"}, {"WIELDING", "SWORD sword"}},
       {},
       {"SWORD:wielding"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingPtr owner = goblin(c.fields);
    // Capturing starts after the goblin is built, so only messages from the hooks are compared.
    LogCapture log;
    owner->LoadHooks();
    // Compared without regard to order, since each usage attribute has its own hook and their
    // sequence is not what is tested.
    EXPECT_THAT(log.Messages(), ::testing::UnorderedElementsAreArray(c.log));
    EXPECT_THAT(uses(owner), ::testing::UnorderedElementsAreArray(c.uses));
  }
}

TEST_F(LoadHookTest, DisabledItemsAreNotFound) {
  ThingPtr owner = goblin({{"BODY", "HAND"}, {"WIELDING", "SWORD"}});
  has::Inventory& inventory = FindInventory(*owner);
  // Fetched while it is still enabled and kept, because the body is asked about it at the end.
  const ThingPtr sword = inventory.SearchByRef("SWORD");
  inventory.Disable(sword);
  LogCapture log;
  owner->LoadHooks();
  EXPECT_THAT(log.Messages(),
              ElementsAre("  \"a goblin\", ref: \"GOBLIN\", wieldable item not found in inventory, "
                          "ref: \"SWORD\""));
  EXPECT_FALSE(FindBody(*owner).Using(*sword));
}

TEST_F(LoadHookTest, ResetReequipsSilently) {
  ThingPtr owner =
      goblin({{"BODY", "HAND→2 BACK"}, {"WIELDING", "SWORD GHOST"}, {"WEARING", "TORCH CLOAK"}});
  LogCapture log;
  owner->LoadHooks();
  // One line for GHOST, which is not carried, and one for TORCH, which cannot be worn. The reset
  // below meets the same two problems and must stay silent about them.
  EXPECT_THAT(log.Messages(), ::testing::SizeIs(2));
  // Empties the slots so the reset has something to equip; otherwise the check below would merely
  // see what loading had left in place.
  FindBody(*owner).RemoveAll();
  log.Clear();
  owner->ResetHooks();
  EXPECT_THAT(log.Messages(), IsEmpty());
  EXPECT_THAT(uses(owner), ::testing::UnorderedElementsAre("SWORD:wielding", "CLOAK:wearing"));

  // Without a body nothing is equipped and nothing said.
  ThingPtr bodiless = goblin({{"WIELDING", "SWORD"}});
  bodiless->ResetHooks();
  EXPECT_THAT(log.Messages(), IsEmpty());
}

TEST(UsageAttributeTest, ReadDeduplicatedWrittenFromTheBody) {
  // References are upper-cased, sorted and stripped of duplicates: "b a B" becomes A, B.
  ThingPtr owner = fromRecord({{"HOLDING", "b a B"}, {"WEARING", ""}});
  EXPECT_THAT(FindHolding(*owner).Held(), ElementsAre("A", "B"));
  EXPECT_THAT(FindWearing(*owner).Worn(), IsEmpty());
  // Copies share the references.
  const has::AttributePtr copy = FindHolding(*owner).Copy();
  EXPECT_EQ(&dynamic_cast<has::Holding&>(*copy).Held(), &FindHolding(*owner).Held());

  // Without a body an owner writes empty lists, whatever it read.
  EXPECT_EQ(owner->Marshal().Get("holding"), std::optional<std::string_view>(""));

  // Two HAND entries, so the sword and the dagger can be wielded together, and BACK for the cloak.
  auto body = NewBody({"HAND", "HAND", "BACK"});
  owner->Add(body);
  ThingPtr sword = Thing::New({NewWieldable({"HAND"})});
  ThingPtr dagger = Thing::New({NewWieldable({"HAND"})});
  ThingPtr cloak = Thing::New({NewWearable({"BACK"})});
  ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
  ASSERT_TRUE(body->Wield(FindWieldable(*dagger)));
  ASSERT_TRUE(body->Wear(FindWearable(*cloak)));
  // Added without references, yet both weapons are written below: the list comes from what the
  // body uses, not from what the attribute was given.
  owner->Add(NewWielding({}));
  const recordjar::Record record = owner->Marshal();
  EXPECT_EQ(record.Value("holding"), "");
  EXPECT_EQ(record.Value("wearing"), cloak->UID());
  std::vector<std::string> uids{sword->UID(), dagger->UID()};
  // The field lists UIDs in sorted order, and these are only known at run time, so the expected
  // text is sorted the same way.
  std::sort(uids.begin(), uids.end());
  EXPECT_EQ(record.Value("wielding"), uids[0] + " " + uids[1]);
  EXPECT_EQ(Holding::Absent().Marshal().name, "");
}

TEST(SaveHookTest, AddsOnlyTheUsageAttributesTheBodyNeeds) {
  struct Case {
    std::string name;
    bool wear, wield, hold;
    // Whether the player already has a Wearing attribute. The hooks must then add no second one,
    // and they do not take it away when nothing is worn.
    bool hadWearing;
    std::vector<std::string> fields;  // the usage fields written
  } cases[] = {
      {"wearing only", true, false, false, false, {"wearing"}},
      {"nothing in use", false, false, false, false, {}},
      {"everything", true, true, true, false, {"holding", "wearing", "wielding"}},
      {"already had one", true, false, false, true, {"wearing"}},
      {"had one, uses nothing", false, false, false, true, {"wearing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = NewPlayerBody();
    ThingPtr player = Thing::New({NewName("you"), body});
    if (c.hadWearing) player->Add(NewWearing({}));
    ThingPtr hat = Thing::New({NewWearable({"HEAD"})});
    ThingPtr sword = Thing::New({NewWieldable({"HAND"})});
    ThingPtr lamp = Thing::New({NewHoldable({"HAND"})});
    carry(player, {hat, sword, lamp});
    if (c.wear) {
      ASSERT_TRUE(body->Wear(FindWearable(*hat)));
    }
    if (c.wield) {
      ASSERT_TRUE(body->Wield(FindWieldable(*sword)));
    }
    if (c.hold) {
      ASSERT_TRUE(body->Hold(*FindHoldable(*lamp)));
    }

    player->SaveHooks();
    player->SaveHooks();  // running it again adds nothing more
    const recordjar::Record record = player->Marshal();
    std::vector<std::string> fields;
    // Tried in alphabetical order, so the names collected line up with the expected lists.
    for (const std::string name : {"holding", "wearing", "wielding"}) {
      if (record.contains(name)) fields.push_back(name);
    }
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(player->FindAttrs<has::Wearing>().size(), c.wear || c.hadWearing ? 1u : 0u);
    if (c.wear) {
      EXPECT_EQ(record.Value("wearing"), hat->UID());
    }
  }
}

// Saving a player and reading it back, as the player file does: the items are written with
// their UIDs as references, so the load hooks find them again.
TEST(EquipmentFileTest, PlayerEquipmentSurvivesSavingAndLoading) {
  auto body = NewPlayerBody();
  ThingPtr player = Thing::New({NewName("you"), body});
  ThingPtr ring = Thing::New({NewName("a ring"), NewWearable({"FINGER"})});
  ThingPtr axe = Thing::New({NewName("an axe"), NewWieldable({"HAND"})});
  // Has no Holdable of its own, so both holding it here and equipping it after loading depend on
  // the one made for plain Things.
  ThingPtr pebble = Thing::New({NewName("a pebble")});
  carry(player, {ring, axe, pebble});
  ASSERT_TRUE(body->Wear(FindWearable(*ring)));
  ASSERT_TRUE(body->Wield(FindWieldable(*axe)));
  ASSERT_TRUE(body->Hold(*FindHoldable(*pebble)));

  // Must run before Marshal: the hooks add the usage attributes whose fields carry the equipment
  // into the record.
  player->SaveHooks();
  const recordjar::Record saved = player->Marshal();
  ThingPtr loaded = fromRecord(asRead(saved));
  std::vector<ThingPtr> items;
  for (const ThingPtr& item : {ring, axe, pebble})
    items.push_back(fromRecord(asRead(item->Marshal())));
  // The items have to be in the inventory before the load hooks run, as that is where the
  // references are looked up.
  carry(loaded, items);
  LogCapture log;
  loaded->LoadHooks();
  EXPECT_THAT(log.Messages(), IsEmpty());

  const has::Body& again = FindBody(*loaded);
  EXPECT_EQ(again.Usage(*items[0]), "wearing");
  EXPECT_EQ(again.Usage(*items[1]), "wielding");
  EXPECT_EQ(again.Usage(*items[2]), "holding");
  // Only the axe and the pebble occupy hands, so naming HAND three times still gives two Things;
  // the ring is on a FINGER.
  EXPECT_EQ(again.UsedBy(std::vector<std::string>{"HAND", "HAND", "HAND"}).size(), 2u);
  // And written again, the file says the same about the new Things.
  const recordjar::Record resaved = loaded->Marshal();
  EXPECT_EQ(resaved.Value("wearing"), items[0]->UID());
  EXPECT_EQ(resaved.Value("body"), saved.Value("body"));
}

}  // namespace
}  // namespace attr
