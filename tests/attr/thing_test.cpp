/*
 * Checks how Things are made, searched, copied, saved, counted and freed, together with the
 * identifiers they are given. Small test attributes built on Kind stand in for real ones: each
 * test attaches some to a Thing, calls the Thing, and reads the result back through a capability
 * lookup, a captured log or a recorded hook. The Thing count, the hook log and the debug flag
 * outlive a single test, so tests compare against a starting count, clear the log first or switch
 * the flag back.
 */
#include "attr/thing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "attr/internal/registry.h"
#include "attr/internal/uid.h"
#include "config/config.h"
#include "has/inventory.h"
#include "has/player.h"
#include "has/reset.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"

namespace attr {
namespace {

using internal::ThingCount;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using testing_support::LogCapture;

// Test kinds: a plain tag, one that offers two capabilities (as a Writing is also a
// Description), a hooked one that records its hook, and a container.
class Tagged : public virtual has::Attribute {
 public:
  // An existing capability value is borrowed here, so a Tagged is looked up under Start. No Thing
  // in these tests carries a real Start as well, which would share that value.
  static constexpr has::Capability capability = has::Capability::Start;
  virtual std::string Label() const = 0;
};
// Has no methods of its own, because the tests only count how many a lookup returns.
class Described : public virtual has::Attribute {
 public:
  static constexpr has::Capability capability = has::Capability::Description;
};

class Tag : public Kind<Tagged> {
 public:
  // The prototype that lookups fall back on. It is allocated once and never deleted, so references
  // to it stay valid until the process ends.
  static Tag& Absent() {
    static Tag* absent = new Tag("", true);
    return *absent;
  }
  explicit Tag(std::string label, bool absent = false) : Kind(absent), label_(std::move(label)) {}
  std::string Label() const override { return label_; }
  has::AttributePtr Copy() const override {
    // The aliasing constructor with an empty owner gives a pointer that owns nothing. Dropping it
    // never deletes the static prototype, which an ordinary shared_ptr would do.
    if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
    return std::make_shared<Tag>(label_);
  }
  text::tree::Node* Dump(text::tree::Node* node) const override {
    // Thrown before anything is appended, so whatever line the tree shows for this attribute must
    // come from the caller that caught the exception.
    if (label_ == "broken") throw std::runtime_error("cannot dump");
    return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), label_);
  }
  // An empty label gives an empty field name, which must leave no entry in the saved record.
  has::MarshaledField Marshal() const override { return {label_.empty() ? "" : "tag", label_}; }
  has::AttributePtr Unmarshal(std::string_view data) const override {
    // Lets a test send a field whose name is known but whose data makes no attribute.
    if (data == "none") return nullptr;
    return std::make_shared<Tag>(std::string(data));
  }
  std::string_view TypeName() const override { return "attr::Tag"; }

 private:
  std::string label_;
};

// One attribute under two capabilities: a lookup for Tagged lists it in its place among the Tags,
// and a lookup for Described finds it too.
class Both final : public Kind<Tagged, Described> {
 public:
  Both() : Kind(false) {}
  std::string Label() const override { return "both"; }
  has::AttributePtr Copy() const override { return std::make_shared<Both>(); }
  text::tree::Node* Dump(text::tree::Node* node) const override { return node; }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "attr::Both"; }
};

// Labels in the order their hooks ran. The list is shared by the whole process, so a test has to
// clear it before it counts on the contents.
std::vector<std::string>& hookLog() {
  static std::vector<std::string> log;
  return log;
}

class Hooked final : public Kind<Tagged> {
 public:
  // The extra LoadHook bit marks this attribute as hooked, beside its Tagged capability. A plain
  // Tag lacks the bit, and LoadHooks treats a Thing holding only such attributes as having nothing
  // to run.
  explicit Hooked(std::string label)
      : Kind(false, has::Bit(has::Capability::LoadHook)), label_(std::move(label)) {}
  std::string Label() const override { return label_; }
  void LoadHook() override { hookLog().push_back(label_); }
  has::AttributePtr Copy() const override { return std::make_shared<Hooked>(label_); }
  text::tree::Node* Dump(text::tree::Node* node) const override { return node; }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "attr::Hooked"; }

 private:
  std::string label_;
};

// A minimal container with a fixed list of contents. The pointers must not be null, since Copy and
// Free call through each one unchecked.
class Box final : public Kind<has::Inventory> {
 public:
  explicit Box(std::vector<ThingPtr> contents = {}) : Kind(false), contents_(std::move(contents)) {}
  std::vector<ThingPtr> Contents() const override { return contents_; }
  std::vector<ThingPtr> Everything() const override { return contents_; }
  std::vector<ThingPtr> Disabled() const override { return {}; }
  // Never locked by these tests.
  void Lock() override {}
  void Unlock() override {}
  std::uint64_t LockID() const override { return 0; }
  // Copies the contents as well, each through its own DeepCopy, so nested containers are copied
  // all the way down. ShallowCopy gives an empty Box instead, and that difference is how a test
  // tells Thing::Copy from Thing::DeepCopy.
  has::AttributePtr Copy() const override {
    std::vector<ThingPtr> copies;
    for (const ThingPtr& t : contents_) copies.push_back(t->DeepCopy());
    return std::make_shared<Box>(std::move(copies));
  }
  has::AttributePtr ShallowCopy() const override { return std::make_shared<Box>(); }
  text::tree::Node* Dump(text::tree::Node* node) const override {
    return node->Append("{} {} - items: {}", fmt::ptr(this), TypeName(), contents_.size());
  }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  // Contents are freed before the list is cleared. Clearing it means a second Free finds nothing
  // left, so no item is freed twice and logs a warning.
  void Free() override {
    for (const ThingPtr& t : contents_) t->Free();
    contents_.clear();
    Attribute::Free();
  }
  std::string_view TypeName() const override { return "attr::Box"; }

 private:
  std::vector<ThingPtr> contents_;
};

// Adds nothing but the player capability, which alone must make a Thing not collectable.
class FakePlayer final : public Kind<has::Player> {
 public:
  FakePlayer() : Kind(false) {}
  has::AttributePtr Copy() const override { return std::make_shared<FakePlayer>(); }
  text::tree::Node* Dump(text::tree::Node* node) const override { return node; }
  has::MarshaledField Marshal() const override { return {}; }
  has::AttributePtr Unmarshal(std::string_view) const override { return nullptr; }
  std::string_view TypeName() const override { return "attr::FakePlayer"; }
};

using testing_support::FakeReset;

// The cases sit where the number of digits or the kind of digit changes: 35 is the last single
// digit, Z, 36 becomes 10, and 1295 = 35 * 36 + 35 becomes ZZ. The largest 64-bit value checks
// that all 13 digits are written.
TEST(UIDTest, CountsInUpperCaseBase36) {
  struct Case {
    std::uint64_t n;
    const char* uid;
  } cases[] = {{0, "#UID-0"},
               {9, "#UID-9"},
               {10, "#UID-A"},
               {35, "#UID-Z"},
               {36, "#UID-10"},
               {1295, "#UID-ZZ"},
               {UINT64_MAX, "#UID-3W5E11264SGSF"}};
  for (const auto& c : cases) EXPECT_EQ(internal::FormatUID(c.n), c.uid);
  // Requests from many threads get distinct identifiers.
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (auto& g : got) {
    // Here g refers to one element of got, so each thread appends to its own vector and needs no
    // lock. The outer vector must not be resized while the threads run.
    threads.emplace_back([&g] {
      for (int i = 0; i < 1000; ++i) g.push_back(internal::NextUID());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& g : got) all.insert(g.begin(), g.end());
  // The set folds duplicates together, so 8 threads * 1000 requests reach 8000 only if no
  // identifier was handed out twice.
  EXPECT_EQ(all.size(), 8000u);
}

TEST(ThingTest, LookupsFindByCapabilityOrAnswerWithThePrototype) {
  auto tag = std::make_shared<Tag>("first");
  auto both = std::make_shared<Both>();
  ThingPtr thing = Thing::New({tag, both, std::make_shared<Tag>("second")});
  EXPECT_EQ(tag->Parent(), thing.get());
  Tagged& found = thing->FindAttr<Tagged>(Tag::Absent());
  EXPECT_TRUE(found.Found());
  // With several matches, the attribute added first is the one returned.
  EXPECT_EQ(found.Label(), "first");
  std::vector<std::string> labels;
  for (Tagged* t : thing->FindAttrs<Tagged>()) labels.push_back(t->Label());
  EXPECT_THAT(labels, ElementsAre("first", "both", "second"));
  // A second capability of an attribute is found like its own.
  EXPECT_EQ(thing->FindAttrs<Described>().size(), 1u);

  ThingPtr bare = Thing::New();
  Tagged& missing = bare->FindAttr<Tagged>(Tag::Absent());
  // The cast compares addresses of the same base. The result must be the prototype itself, not a
  // copy of it.
  EXPECT_EQ(&missing, static_cast<Tagged*>(&Tag::Absent()));
  EXPECT_FALSE(missing.Found());
  EXPECT_EQ(missing.Label(), "");
  EXPECT_TRUE(bare->FindAttrs<Tagged>().empty());
  EXPECT_TRUE(Tag::Absent().Is(*tag));
  EXPECT_FALSE(Tag::Absent().Is(Box()));
}

TEST(ThingTest, RemoveMatchesByIdentityFromTheEnd) {
  auto a = std::make_shared<Tag>("a");
  auto b = std::make_shared<Tag>("b");
  auto stranger = std::make_shared<Tag>("x");
  ThingPtr thing = Thing::New({a, b, std::make_shared<Tag>("c")});
  // The stranger was never added to this Thing. Asking to remove it must neither fail nor disturb
  // the others, which keep their order.
  thing->Remove({a.get(), stranger.get()});
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(b->Parent(), thing.get());
  std::vector<std::string> labels;
  for (Tagged* t : thing->FindAttrs<Tagged>()) labels.push_back(t->Label());
  EXPECT_THAT(labels, ElementsAre("b", "c"));
}

TEST(ThingTest, CountingThroughTemplatesAndFreeing) {
  LogCapture log;
  // Other tests may leave Things alive, so each check is relative to this value: +2 after making
  // two, +1 once one becomes a template, and back to it after the other is freed.
  const std::uint64_t before = ThingCount();
  ThingPtr thing = Thing::New({std::make_shared<Tag>("t")});
  ThingPtr other = Thing::New();
  EXPECT_EQ(ThingCount(), before + 2);

  other->NotUnique();
  EXPECT_EQ(other->UID(), "");
  EXPECT_EQ(ThingCount(), before + 1);
  other->NotUnique();  // already a template
  other->Free();       // a template is not counted
  EXPECT_EQ(ThingCount(), before + 1);

  const std::string uid = thing->UID();
  thing->Free();
  thing->Free();
  EXPECT_TRUE(thing->Freed());
  EXPECT_EQ(thing->UID(), uid);  // a freed Thing still names itself in the log
  EXPECT_EQ(ThingCount(), before);
  const auto messages = log.Messages();
  // Two calls to Free give one warning: the first is silent, and the second changes neither the
  // count nor the identifier.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_THAT(messages[0],
              MatchesRegex("Warning, already freed: 0x[0-9a-f]+ attr::Thing - uid: " + uid));
  EXPECT_TRUE(thing->FindAttrs<Tagged>().empty());

  // Dropping a Thing that was never freed ends its count too.
  { ThingPtr dropped = Thing::New(); }
  EXPECT_EQ(ThingCount(), before);
}

TEST(ThingTest, UnmarshalThroughTheRegistry) {
  // Registers one prototype under two field names. The record below spells both in upper case, so
  // names have to match whatever their case.
  internal::AddMarshaler(Tag::Absent(), {"tag", "Label"});
  LogCapture log;
  const recordjar::Record record{{"REF", " l 1 "},  {"TAG", "red"},     {"LABEL", "none"},
                                 {"LOCATION", "x"}, {"ZONELINKS", "y"}, {"FOO", "bar"}};
  ThingPtr thing = Thing::New();
  thing->Unmarshal(3, record);
  // Inner and outer spaces are dropped and letters raised: " l 1 " becomes "L1".
  EXPECT_EQ(thing->Ref(), "L1");
  std::vector<std::string> labels;
  for (Tagged* t : thing->FindAttrs<Tagged>()) labels.push_back(t->Label());
  EXPECT_THAT(labels, ElementsAre("red"));  // "none" made no attribute
  // LOCATION and ZONELINKS make no attribute either, yet they are not reported as unknown; FOO is.
  EXPECT_THAT(log.Messages(), ElementsAre("[Record: 3] Unknown attribute: FOO"));

  log.Clear();
  // A record number of -1 leaves the record prefix out of the message.
  Thing::New()->Unmarshal(-1, recordjar::Record{{"FOO", "bar"}});
  EXPECT_THAT(log.Messages(), ElementsAre("Unknown attribute: FOO"));
}

TEST(ThingTest, MarshalWritesTheUIDAsRef) {
  ThingPtr thing = Thing::New(
      {std::make_shared<Tag>("old"), std::make_shared<Tag>(""), std::make_shared<Tag>("new")});
  thing->Unmarshal(-1, recordjar::Record{{"REF", "SOURCE"}});
  const recordjar::Record record = thing->Marshal();
  // The REF that was read gives way to the Thing's own identifier. Two Tags write the same field
  // and the later one wins, so "old" is lost, while the empty Tag between them adds nothing.
  EXPECT_EQ(record, (recordjar::Record{{"ref", thing->UID()}, {"tag", "new"}}));
}

TEST(ThingTest, CopiesGetTheirOwnUIDAndKeepTheRef) {
  ThingPtr inside = Thing::New({std::make_shared<Tag>("coin")});
  ThingPtr chest =
      Thing::New({std::make_shared<Tag>("chest"), std::make_shared<Box>(std::vector{inside})});
  chest->Unmarshal(-1, recordjar::Record{{"REF", "CHEST"}});
  chest->NotUnique();  // copies of a template are unique all the same

  ThingPtr shallow = chest->Copy();
  EXPECT_NE(shallow->UID(), "");
  EXPECT_EQ(shallow->Ref(), "CHEST");
  EXPECT_TRUE(shallow->FindAttrs<has::Inventory>().front()->Contents().empty());

  ThingPtr deep = chest->DeepCopy();
  EXPECT_NE(deep->UID(), shallow->UID());
  const auto contents = deep->FindAttrs<has::Inventory>().front()->Contents();
  ASSERT_EQ(contents.size(), 1u);
  // The contents must be new Things with identifiers of their own; sharing the original coin would
  // put it in two containers.
  EXPECT_NE(contents[0], inside);
  EXPECT_NE(contents[0]->UID(), inside->UID());
  EXPECT_EQ(contents[0]->FindAttr<Tagged>(Tag::Absent()).Label(), "coin");
  EXPECT_EQ(Copy(nullptr), nullptr);
  EXPECT_EQ(DeepCopy(nullptr), nullptr);
}

TEST(ThingTest, HooksRunContentsFirstOncePerHookedAttribute) {
  hookLog().clear();
  ThingPtr plainItem = Thing::New({std::make_shared<Tag>("plain")});
  ThingPtr item = Thing::New({std::make_shared<Hooked>("item")});
  ThingPtr chest = Thing::New({std::make_shared<Hooked>("chest-1"),
                               std::make_shared<Box>(std::vector{item, plainItem}),
                               std::make_shared<Hooked>("chest-2")});
  chest->LoadHooks();
  // The contents are walked once for each hooked attribute, before that attribute's own hook. With
  // two hooks on the chest, the item therefore runs twice, and the plain item adds nothing.
  EXPECT_THAT(hookLog(), ElementsAre("item", "chest-1", "item", "chest-2"));

  // Without a hooked attribute a Thing does not descend into its contents.
  hookLog().clear();
  Thing::New({std::make_shared<Box>(std::vector{item})})->LoadHooks();
  EXPECT_TRUE(hookLog().empty());
}

TEST(ThingTest, Collectable) {
  EXPECT_TRUE(Thing::New()->Collectable());
  EXPECT_TRUE(Thing::New({std::make_shared<Tag>("item")})->Collectable());
  EXPECT_FALSE(Thing::New({std::make_shared<FakeReset>(true)})->Collectable());  // comes back
  EXPECT_TRUE(Thing::New({std::make_shared<FakeReset>(false)})->Collectable());  // spawns
  EXPECT_FALSE(Thing::New({std::make_shared<FakePlayer>()})->Collectable());
}

TEST(ThingTest, DebugThingsLogsMakingAndReclaiming) {
  LogCapture log;
  config::Debug.Things = true;
  // Declared outside the block because the text is needed after the Thing is gone.
  std::string text;
  {
    ThingPtr thing = Thing::New();
    text = thing->String();
  }
  // Switched off only after the block has dropped the last pointer, or the second message would be
  // missing. Left on, it would add messages to the logs later tests capture.
  config::Debug.Things = false;
  EXPECT_THAT(log.Messages(), ElementsAre("NewThing: " + text + ": \"?\"", "Finalizing: " + text));
}

TEST(ThingTest, FreeingAContainerFreesItsContents) {
  ThingPtr item = Thing::New();
  ThingPtr chest = Thing::New({std::make_shared<Box>(std::vector{item})});
  chest->Free();
  // The local pointer keeps the item alive after the chest has let go of it, so its state can
  // still be asked.
  EXPECT_TRUE(item->Freed());
}

TEST(ThingTest, StringAndDump) {
  ThingPtr thing = Thing::New({std::make_shared<Tag>("shiny"), std::make_shared<Tag>("broken")});
  EXPECT_THAT(thing->String(), MatchesRegex("0x[0-9a-f]+ attr::Thing - uid: #UID-[0-9A-Z]+"));
  text::tree::Tree tree;
  thing->Dump(tree.Branch());
  const std::string p = "0x[0-9a-f]+";
  // A failing attribute costs only its own line: its address and type are still shown with the
  // error text, and the rest of the tree is intact.
  EXPECT_THAT(tree.Render(),
              MatchesRegex("`- " + p +
                           " attr::Thing - uid: #UID-[0-9A-Z]+ \\(\"\\?\\?\\?\"\\), ref: "
                           "\"\", collectable: true, attributes: 2\n"
                           "   \\|- " +
                           p +
                           " attr::Tag - shiny\n"
                           "   `- " +
                           p + " attr::Tag - \\(error cannot dump\\)\n"));
}

TEST(ThingTest, DumpToLogNamesTheCaller) {
  LogCapture log;
  // The long format puts the source position into each line, which the check below looks for.
  logging::SetFormat(logging::Format::Long);
  // Keep the next statement directly below this one. It works out this call's line as its own
  // minus one, so even a comment between them would break the check. The percent sign in the label
  // must come out as it is, not be read as formatting.
  Thing::New({std::make_shared<Tag>("100%")})->DumpToLog("label");
  const int line = __LINE__ - 1;
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0],
              ::testing::HasSubstr(fmt::format(
                  "thing_test.cpp:{}: Debug @ thing_test.cpp:{} (\"label\")\n", line, line)));
  EXPECT_THAT(lines[0], ::testing::HasSubstr("attr::Tag - 100%\n"));
}

TEST(ThingTest, LookupsRaceWithChangesSafely) {
  ThingPtr thing = Thing::New({std::make_shared<Tag>("stable")});
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        // The stable Tag is never removed, so a lookup that misses it has seen the list halfway
        // through a change.
        EXPECT_TRUE(thing->FindAttr<Tagged>(Tag::Absent()).Found());
        (void)thing->Marshal();
      }
    });
  }
  for (int i = 0; i < 500; ++i) {
    // This pointer keeps the Tag alive across Add and Remove, so the raw address given to Remove
    // stays valid.
    auto extra = std::make_shared<Tag>("extra");
    thing->Add(extra);
    thing->Remove({extra.get()});
  }
  // Must come before the joins, since the readers loop until they see it. The joins in turn must
  // finish before thing and stop go out of scope, because the readers hold both by reference.
  stop = true;
  for (auto& t : readers) t.join();
}

}  // namespace
}  // namespace attr
