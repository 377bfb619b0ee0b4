// Copies of one template share what never changes (texts, alias sets, vetoes, slot names),
// and a change to one copy reaches neither its siblings nor the template.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/door.h"
#include "attr/health.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/onaction.h"
#include "attr/oncleanup.h"
#include "attr/onreset.h"
#include "attr/thing.h"
#include "attr/vetoes.h"
#include "attr/writing.h"
#include "recordjar/record.h"

namespace attr {
namespace {

using namespace std::chrono_literals;

// The fields of a record but "ref", which holds each Thing's own UID.
std::map<std::string, std::string> fieldsOf(const recordjar::Record& record) {
  std::map<std::string, std::string> fields;
  for (const auto [name, value] : record) {
    if (name != "ref") fields.emplace(name, value);
  }
  return fields;
}

// The one attribute of kind K among `thing`'s attributes offering I (a Door is also a
// Description and a Vetoes).
template <typename K, typename I>
const K& kindOf(const Thing& thing) {
  const K* kind = nullptr;
  for (const I* found : thing.FindAttrs<I>()) {
    if (const auto* k = dynamic_cast<const K*>(found)) {
      EXPECT_EQ(kind, nullptr);
      kind = k;
    }
  }
  EXPECT_NE(kind, nullptr);
  return *kind;
}

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterKinds();
    recordjar::Record record;
    record.Set("NAME", "a stout door of the old keep");
    record.Set("DESCRIPTION", "A door of oak, banded with iron, older than anyone here.");
    record.Set("ALIASES", "DOOR +STOUT");
    record.Set("WRITING", "Keep out, by order of the warden.");
    record.Set("ONRESET", "The door swings back into place.");
    record.Set("ONCLEANUP", "The door crumbles into dust.");
    record.Set("VETOES", "GET→It is fixed in its frame. : JUNK→It stays.");
    record.Set("BODY", "HINGE→2 LATCH");
    record.Set("ONACTION", "$ACT creaks.");
    record.Set("DOOR", "EXIT→E");
    templ = Thing::New();
    templ->Unmarshal(-1, record);
    templ->Add(NewHealth(30, 30, 0, 0s));
    templ->NotUnique();
    before = fieldsOf(templ->Marshal());
    first = templ->DeepCopy();
    second = templ->DeepCopy();
  }
  void TearDown() override {
    for (const ThingPtr& t : {templ, first, second}) t->Free();
  }

  ThingPtr templ;
  ThingPtr first;
  ThingPtr second;
  std::map<std::string, std::string> before;  // the template's fields as it was made
};

TEST_F(SharingTest, CopiesHoldTheTemplatesValuesOnceAndKeepThemWhenItGoes) {
  for (const ThingPtr& copy : {first, second}) {
    EXPECT_TRUE((kindOf<Name, has::Name>(*copy).SharesText(kindOf<Name, has::Name>(*templ))));
    EXPECT_TRUE((kindOf<Alias, has::Alias>(*copy).SharesSets(kindOf<Alias, has::Alias>(*templ))));
    EXPECT_TRUE((kindOf<Description, has::Description>(*copy).SharesText(
        kindOf<Description, has::Description>(*templ))));
    EXPECT_TRUE(
        (kindOf<Vetoes, has::Vetoes>(*copy).SharesVetoes(kindOf<Vetoes, has::Vetoes>(*templ))));
    const auto& slots = kindOf<Body, has::Body>(*copy).Slots();
    const auto& templateSlots = kindOf<Body, has::Body>(*templ).Slots();
    ASSERT_EQ(slots.size(), 3u);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      EXPECT_TRUE(slots[i].ref.SharesWith(templateSlots[i].ref)) << i;
    }
    // Each copy still has attributes of its own, each with its own parent.
    EXPECT_NE(&FindName(*copy), &FindName(*templ));
    EXPECT_EQ(FindName(*copy).Parent(), copy.get());
  }
  templ->Free();
  for (const ThingPtr& copy : {first, second}) {
    EXPECT_EQ(fieldsOf(copy->Marshal()), before);
    EXPECT_EQ(FindName(*copy).NameText(""), "a stout door of the old keep");
    EXPECT_EQ(FindWriting(*copy).WritingText(), "Keep out, by order of the warden.");
  }
}

TEST_F(SharingTest, AChangedCopyLeavesItsSiblingAndTheTemplateAsTheyWere) {
  // A door opened: its resting state is what is saved, so only the door itself tells.
  FindDoor(*first).Open();
  EXPECT_TRUE(FindDoor(*first).Opened());
  EXPECT_TRUE(FindDoor(*second).Closed());
  EXPECT_TRUE(FindDoor(*templ).Closed());

  struct Case {
    std::string what;
    std::function<void(Thing&)> change;
    std::string field;  // the saved field that changes
    std::string value;  // and what it is saved as
  };
  const std::vector<Case> cases{
      {"health taken", [](Thing& t) { FindHealth(t).Adjust(-12); }, "health",
       "CURRENT→18 FREQUENCY→0S MAXIMUM→30 REGENERATES→0"},
      {"a name changed by a script",
       [](Thing& t) {
         t.Remove({dynamic_cast<const Attribute*>(&FindName(t))});
         t.Add(NewName("a splintered door"));
       },
       "name", "a splintered door"},
  };
  auto expected = before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*first);
    expected[c.field] = c.value;
    EXPECT_EQ(fieldsOf(first->Marshal()), expected);
    EXPECT_EQ(fieldsOf(second->Marshal()), before);
    EXPECT_EQ(fieldsOf(templ->Marshal()), before);
  }
  EXPECT_EQ(FindName(*second).NameText(""), "a stout door of the old keep");
}

// Run under ThreadSanitizer: the shared values' counts and the copies' own state are
// touched from two threads at once.
TEST_F(SharingTest, TwoThreadsChangeTwoCopiesOfOneTemplateAtOnce) {
  auto work = [this](const ThingPtr& copy) {
    for (int i = 0; i < 200; ++i) {
      FindDoor(*copy).Open();
      FindHealth(*copy).Adjust(-1);
      FindHealth(*copy).Adjust(1);
      EXPECT_EQ(FindName(*copy).NameText(""), "a stout door of the old keep");
      EXPECT_NE(CheckAllVetoes(*copy, *copy, std::vector<std::string_view>{"GET"}), nullptr);
      // A copy of a copy shares the same values again, and lets them go.
      const ThingPtr again = copy->DeepCopy();
      FindDoor(*copy).Close();
      again->Free();
    }
  };
  std::thread one(work, first);
  std::thread two(work, second);
  one.join();
  two.join();
  EXPECT_TRUE(FindDoor(*first).Closed());
  EXPECT_TRUE(FindDoor(*second).Closed());
  EXPECT_EQ(fieldsOf(templ->Marshal()), before);
}

}  // namespace
}  // namespace attr
