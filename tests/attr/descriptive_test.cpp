// Names, descriptions, aliases, writing, narratives and genders, alone and on Things.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "attr/alias.h"
#include "attr/description.h"
#include "attr/gender.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/narrative.h"
#include "attr/thing.h"
#include "attr/writing.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"
#include "text/unicode.h"

namespace attr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAre;
using testing_support::LogCapture;

// Addresses differ from run to run, so dumps are matched against this pattern.
const std::string ptr = "0x[0-9a-f]+";

using testing_support::DumpLine;

// The fields of a record other than "ref", which holds the Thing's own UID.
std::map<std::string, std::string> fieldsOf(const recordjar::Record& record) {
  // A sorted map makes the comparison independent of the order of the fields. Should a name come
  // twice, emplace keeps the first value.
  std::map<std::string, std::string> fields;
  for (const auto [name, value] : record) {
    if (name != "ref") fields.emplace(name, value);
  }
  return fields;
}

// Registers the kinds on each call, so that a test using it needs no set-up of its own and does
// not depend on which tests ran before. The number appears in log messages as "[Record: 3]", while
// -1 leaves that prefix out.
ThingPtr fromRecord(std::int64_t number, const recordjar::Record& record) {
  RegisterKinds();
  ThingPtr thing = Thing::New();
  thing->Unmarshal(number, record);
  return thing;
}

// An empty name and a missing one both give way to the preset.
TEST(NameTest, NameTextFallsBackToThePreset) {
  EXPECT_EQ(NewName("a lamp")->NameText("something"), "a lamp");
  EXPECT_EQ(NewName("")->NameText("something"), "something");
  EXPECT_EQ(Name::Absent().NameText("someone"), "someone");
}

// An article counts only when a plain space follows: "a " becomes "the ", but "a" alone and "a"
// before a tab stay. It must be all lower case, capitalised or all capitals, and "the" takes the
// same form. A single "A" fits both of the last two and is taken as capitalised, giving "The
// lamp". Mixed case such as "aN" is left as it is, and so are bytes that are not valid UTF-8.
TEST(NameTest, TheNameMakesOnlyExactArticlesDefinite) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"a lamp", "the lamp"},
      {"A lamp", "The lamp"},
      {"an apple", "the apple"},
      {"An apple", "The apple"},
      {"AN ORB", "THE ORB"},
      {"some coins", "the coins"},
      {"Some water", "The water"},
      {"SOME SAND", "THE SAND"},
      {"a", "a"},
      {"a ", "the "},
      {"Aardvark", "Aardvark"},
      {"aN x", "aN x"},
      {"sOME x", "sOME x"},
      {"the void", "the void"},
      {"someone", "someone"},
      {"a\tlamp", "a\tlamp"},
      {"\xff lamp", "\xff lamp"},
  };
  for (const Case& c : cases) EXPECT_EQ(NewName(c.name)->TheName("x"), c.want) << c.name;
  // The preset is made definite as well.
  EXPECT_EQ(NewName("")->TheName("a thing"), "the thing");
  // A preset without an article comes back unchanged, and an empty one stays empty.
  EXPECT_EQ(Name::Absent().TheName("Someone"), "Someone");
  EXPECT_EQ(Name::Absent().TheName(""), "");
}

// Short forms are saved as the full keyword, so "m" comes back as MALE. Spaces around the word are
// dropped, but "mALE" is not recognised, and like an unknown or empty word it falls back to It
// instead of being refused.
TEST(GenderTest, FormsAndTheKeywordSaved) {
  struct Case {
    const char* field;
    const char* gender;
    const char* saved;
  } cases[] = {
      {"m", "Male", "MALE"},
      {" MALE ", "Male", "MALE"},
      {"Male", "Male", "MALE"},
      {"f", "Female", "FEMALE"},
      {"female", "Female", "FEMALE"},
      {"F", "Female", "FEMALE"},
      {"It", "It", "IT"},
      {"IT", "It", "IT"},
      {"it", "It", "IT"},
      {"x", "It", "IT"},
      {"", "It", "IT"},
      {"mALE", "It", "IT"},
  };
  for (const Case& c : cases) {
    ThingPtr thing = fromRecord(-1, recordjar::Record{{"GENDER", c.field}});
    // All genders are fetched and not just the first, which shows that each field makes exactly
    // one attribute, even when its value is empty or unknown.
    const auto genders = thing->FindAttrs<has::Gender>();
    ASSERT_EQ(genders.size(), 1u) << c.field;
    EXPECT_EQ(genders[0]->GenderText(), c.gender) << c.field;
    EXPECT_EQ(fieldsOf(thing->Marshal()), (std::map<std::string, std::string>{{"gender", c.saved}}))
        << c.field;
    // Copy returns the general attribute type, hence the cast back.
    EXPECT_EQ(std::dynamic_pointer_cast<has::Gender>(genders[0]->Copy())->GenderText(), c.gender);
  }
  EXPECT_EQ(Gender::Absent().GenderText(), "It");
}

// "+red:apple" adds both the qualifier RED:APPLE and the alias APPLE, so the plain "apple" after
// it is a duplicate. The Thing's own UID is added to the aliases as well.
TEST(AliasTest, FieldWithBoundAndPlainQualifiers) {
  ThingPtr thing = fromRecord(0, recordjar::Record{{"ALIAS", "+red:apple apple +small"}});
  const has::Alias& alias = FindAlias(*thing);
  ASSERT_TRUE(alias.Found());
  EXPECT_THAT(alias.Aliases(), UnorderedElementsAre("APPLE", thing->UID()));
  EXPECT_THAT(alias.Qualifiers(), UnorderedElementsAre("RED:APPLE", "SMALL"));
  EXPECT_TRUE(alias.HasAlias("APPLE"));
  EXPECT_FALSE(alias.HasAlias("apple"));  // callers upper-case what players type
  // The alias comes first and the qualifier second, though they are stored the other way round, as
  // RED:APPLE.
  EXPECT_TRUE(alias.HasQualifierForAlias("APPLE", "RED"));
  // A plain qualifier is not bound to any one alias, and a bound one does not count as plain.
  // Callers have to ask both ways.
  EXPECT_FALSE(alias.HasQualifierForAlias("APPLE", "SMALL"));
  EXPECT_FALSE(alias.HasQualifier("RED"));
  EXPECT_TRUE(alias.HasQualifier("SMALL"));
  EXPECT_FALSE(alias.HasQualifier("RED:APPLE:"));
}

// A leading "+" makes a word a qualifier, and exactly one ":" within it binds that to an alias.
// Words are upper-cased before duplicates are dropped, letters outside ASCII included, so "apple"
// and "APPLE" count once.
TEST(AliasTest, WordRules) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> aliases;
    std::vector<std::string> qualifiers;
  } cases[] = {
      {{"", "+", "apple"}, {"APPLE"}, {}},
      {{"+Red"}, {}, {"RED"}},
      {{"+red:apple"}, {"APPLE"}, {"RED:APPLE"}},
      // More than one ":" binds nothing.
      {{"+a:b:c"}, {}, {"A:B:C"}},
      // A qualifier bound to nothing brings no empty alias.
      {{"+red:"}, {}, {"RED:"}},
      {{"Ärmel", "+grün"}, {"ÄRMEL"}, {"GRÜN"}},
      {{"apple", "APPLE", "+red", "+RED"}, {"APPLE"}, {"RED"}},
  };
  for (const Case& c : cases) {
    auto alias = NewAlias(c.words);
    EXPECT_THAT(alias->Aliases(), ::testing::UnorderedElementsAreArray(c.aliases));
    EXPECT_THAT(alias->Qualifiers(), ::testing::UnorderedElementsAreArray(c.qualifiers));
    // Must hold even for the words "", "+" and "+red:", which could otherwise leave an empty alias
    // that matches empty input.
    EXPECT_FALSE(alias->HasAlias(""));
  }
}

TEST(AliasTest, AnswersToItsOwnThingsUIDOnly) {
  auto alias = NewAlias({"apple", "+red"});
  ThingPtr thing = Thing::New({alias});
  const std::string uid = thing->UID();
  EXPECT_TRUE(alias->HasAlias(uid));

  // Both ways of copying give the new Thing an Alias of its own. It answers to the new UID and not
  // to the old one, while the ordinary words are carried over.
  for (ThingPtr copy : {thing->Copy(), thing->DeepCopy()}) {
    const has::Alias& copied = FindAlias(*copy);
    EXPECT_TRUE(copied.HasAlias(copy->UID()));
    EXPECT_FALSE(copied.HasAlias(uid));
    EXPECT_TRUE(copied.HasAlias("APPLE"));
    EXPECT_TRUE(copied.HasQualifier("RED"));
    EXPECT_TRUE(alias->HasAlias(uid));  // the source is untouched
  }

  // Copies of a template answer to their own UID, though the template has none.
  thing->NotUnique();
  // The UID cannot be taken over from the template, so it has to come from the new Thing itself.
  ThingPtr placed = thing->DeepCopy();
  EXPECT_THAT(FindAlias(*placed).Aliases(), UnorderedElementsAre("APPLE", placed->UID()));

  // Taken off its Thing, an Alias names no Thing.
  auto pear = NewAlias({"pear"});
  ThingPtr other = Thing::New({pear});
  // Remove ends the link to the Thing. The test's own pointer keeps the Alias alive, and its UID
  // no longer shows among the aliases.
  other->Remove({pear.get()});
  EXPECT_THAT(pear->Aliases(), ElementsAre("PEAR"));
}

// Words starting with "#UID-" are dropped on reading, even with nothing behind the dash. "#UIDX"
// lacks the dash and stays an ordinary alias.
TEST(AliasTest, UIDsFromElsewhereNeverNameTheThing) {
  // A saved file may carry UIDs of Things long gone.
  ThingPtr thing = fromRecord(-1, recordjar::Record{{"ALIASES", "#UID-7 #UID- #UIDX ball"}});
  EXPECT_THAT(FindAlias(*thing).Aliases(), UnorderedElementsAre("BALL", "#UIDX", thing->UID()));
}

// Aliases are ordered by byte value: "!" comes before "#", and "#" before letters. "#UID" is the
// start of the Thing's UID and so precedes it, and "-" sorts before "X", which puts the UID ahead
// of "#UIDX". Placing the UID at the front or at the end would break the order in this case.
TEST(AliasTest, TheUIDTakesItsSortedPlace) {
  auto alias = NewAlias({"apple", "#uidx", "!bang", "#uid", "#uid-zzzzzz", "+red:#uid-zzzzzy"});
  ThingPtr thing = Thing::New({alias});
  const std::string uid = thing->UID();
  EXPECT_THAT(alias->Aliases(), ElementsAre("!BANG", "#UID", uid, "#UIDX", "APPLE"));
  EXPECT_THAT(DumpLine(*alias),
              MatchesRegex(ptr + " attr::Alias - aliases: 5 \\[\"!BANG\", \"#UID\", \"" + uid +
                           "\", \"#UIDX\", \"APPLE\"\\], qualifiers: 1 \\[\"RED:#UID-ZZZZZY\"\\]"));
  EXPECT_TRUE(alias->HasAlias(uid));
  EXPECT_TRUE(alias->HasAlias("#UID"));
  EXPECT_FALSE(alias->HasAlias("#UID-ZZZZZZ"));
  EXPECT_FALSE(alias->HasAlias("#UID-ZZZZZY"));
  // The qualifier stays, though its alias never names the Thing.
  EXPECT_TRUE(alias->HasQualifierForAlias("#UID-ZZZZZY", "RED"));
  // Qualifiers and aliases are saved as one sorted list, in which "+" falls between "#" and the
  // letters. The UID is left out, since it would be stale when read back.
  EXPECT_EQ(alias->Marshal().value, "!BANG #UID #UIDX +RED:#UID-ZZZZZY APPLE");
}

TEST(AliasTest, OnlyTheUIDAsWrittenNamesTheThing) {
  auto alias = NewAlias({"apple"});
  ThingPtr thing = Thing::New({alias});
  const std::string uid = thing->UID();
  // Skips the five characters of "#UID-".
  const std::string digits = uid.substr(5);
  std::string lower = uid;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char may hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    std::string word;
    bool names;
  } cases[] = {
      {uid, true},
      {"#UID-0" + digits, false},
      {uid + "0", false},
      {uid + " ", false},
      {lower, false},
      {"#UID-", false},
      {"#UID-3W5E11264SGSF", false},  // the last value
      {"#UID-3W5E11264SGSG", false},  // past it
      {"#UID-" + std::string(30, 'Z'), false},
  };
  // The match is on the exact text. An extra zero in front, a character added behind or lower case
  // must all fail. The lower-case word differs even if the digits hold no letter, because the
  // prefix has some. Words with too large a value must be turned down and not wrap round into a
  // match.
  for (const Case& c : cases) EXPECT_EQ(alias->HasAlias(c.word), c.names) << c.word;
}

// One copy is made together with its Thing and the other on its own, to be given to a Thing later.
// The source is freed before either is examined, so a copy that still leaned on the source or its
// words would fail here.
TEST(AliasTest, CopiesOutliveTheirSourceAndFollowTheirOwnParent) {
  ThingPtr source = Thing::New({NewAlias({"apple", "+red", "+ripe:apple"})});
  // Kept as a separate string, because the source is gone by the time it is compared.
  const std::string sourceUID = source->UID();
  has::AttributePtr loose = FindAlias(*source).Copy();
  ThingPtr placed = source->DeepCopy();
  source->Free();
  source.reset();

  // The loose copy belongs to no Thing until this point and gets its UID from the holder. The cast
  // is needed because Copy returns the interface type, while a Thing is made from Attribute
  // pointers.
  ThingPtr holder = Thing::New({std::dynamic_pointer_cast<Attribute>(loose)});
  for (const ThingPtr& thing : {placed, holder}) {
    const has::Alias& alias = FindAlias(*thing);
    // The order is fixed: the "#" of the UID sorts before letters.
    EXPECT_THAT(alias.Aliases(), ElementsAre(thing->UID(), "APPLE"));
    EXPECT_TRUE(alias.HasQualifier("RED"));
    EXPECT_TRUE(alias.HasQualifierForAlias("APPLE", "RIPE"));
    EXPECT_FALSE(alias.HasAlias(sourceUID));
    EXPECT_EQ(alias.Marshal().value, "+RED +RIPE:APPLE APPLE");
  }
  // Two copies of one Alias must not answer to each other's Thing.
  EXPECT_FALSE(FindAlias(*holder).HasAlias(placed->UID()));
}

// The field is "aliases" when more than one word is saved, qualifiers included, and "alias" for
// one or none. The UID does not count: a Thing known only as APPLE has two aliases in memory but
// saves one word under "alias".
TEST(AliasTest, MarshalLeavesOutTheUIDAndNamesTheField) {
  struct Case {
    std::vector<std::string> words;
    const char* field;
    const char* value;
  } cases[] = {
      {{"apple"}, "alias", "APPLE"},
      {{"+red"}, "alias", "+RED"},
      {{"apple", "+red"}, "aliases", "+RED APPLE"},
      {{"apple", "pear"}, "aliases", "APPLE PEAR"},
      {{"+red:apple", "+small", "apple"}, "aliases", "+RED:APPLE +SMALL APPLE"},
      {{}, "alias", ""},
  };
  for (const Case& c : cases) {
    auto alias = NewAlias(c.words);
    ThingPtr thing = Thing::New({alias});
    const has::MarshaledField field = alias->Marshal();
    EXPECT_EQ(field.name, c.field);
    EXPECT_EQ(field.value, c.value);
    // Read back, the sets are the same.
    auto back = std::dynamic_pointer_cast<has::Alias>(Alias::Absent().Unmarshal(field.value));
    EXPECT_THAT(back->Qualifiers(), ::testing::UnorderedElementsAreArray(alias->Qualifiers()));
    std::vector<std::string> aliases = alias->Aliases();
    // The Alias read back is on no Thing and has no UID, so the original's is taken out before the
    // two are compared.
    std::erase(aliases, thing->UID());
    EXPECT_THAT(back->Aliases(), ::testing::UnorderedElementsAreArray(aliases));
  }
}

// A Writing also serves as a Description, with a fixed sentence that tells the player to expect
// writing. The text keeps its outer spaces in memory and loses them only when saved.
TEST(WritingTest, IsADescriptionThatPointsAtItself) {
  auto writing = NewWriting("  Beware of the dog.  ");
  EXPECT_EQ(writing->WritingText(), "  Beware of the dog.  ");
  EXPECT_EQ(writing->DescriptionText(), "It has something written on it.");
  EXPECT_EQ(writing->Marshal().value, "Beware of the dog.");
  EXPECT_EQ(NewWriting("")->DescriptionText(), "It has something written on it.");
  EXPECT_EQ(Writing::Absent().WritingText(), "");

  // A Thing with only a Writing answers a Description lookup with it.
  ThingPtr sign = Thing::New({writing});
  has::Description& found = sign->FindAttr<has::Description>(Description::Absent());
  // The cast selects the Description part of the Writing, so this compares the address of that
  // same object and not merely equal text.
  EXPECT_EQ(&found, static_cast<has::Description*>(writing.get()));
  EXPECT_EQ(&FindWriting(*sign), static_cast<has::Writing*>(writing.get()));
  // A Writing lookup does not take a plain Description for one.
  ThingPtr rock = Thing::New({NewDescription("A rock.")});
  EXPECT_FALSE(FindWriting(*rock).Found());
}

TEST(DescriptionTest, FindAllDescriptionPutsDescriptionsFirst) {
  auto writing = NewWriting("Keep out.");
  auto first = NewDescription("A sign.");
  auto second = NewDescription("A weathered sign.");
  ThingPtr sign = Thing::New({writing, first});
  // The Writing was added first, yet the Description leads, so the order of adding alone does not
  // decide.
  EXPECT_THAT(FindAllDescription(*sign), ElementsAre(first.get(), writing.get()));

  // The Description met last leads; the others keep their order.
  auto other = NewWriting("Or else.");
  // Going through them in turn, first leads until second is met and takes its place. The two
  // Writings stay behind, in the order they were added.
  ThingPtr busy = Thing::New({first, writing, second, other});
  EXPECT_THAT(FindAllDescription(*busy),
              ElementsAre(second.get(), first.get(), writing.get(), other.get()));

  // With neither kind present the list is empty; it does not hold the absent Description.
  EXPECT_THAT(FindAllDescription(*Thing::New({NewName("x")})), IsEmpty());
}

// Only the presence of the field counts. Even "no" or bytes that are not valid UTF-8 make a
// Narrative, and the value is not kept: it is saved as empty.
TEST(NarrativeTest, AnyValueMakesOne) {
  for (const char* value : {"", "yes", "no", "\xff\xfe", "  anything at all  "}) {
    ThingPtr scenery = fromRecord(-1, recordjar::Record{{"NARRATIVE", value}});
    EXPECT_TRUE(FindNarrative(*scenery).Found()) << value;
    EXPECT_EQ(fieldsOf(scenery->Marshal()),
              (std::map<std::string, std::string>{{"narrative", ""}}));
  }
  EXPECT_FALSE(FindNarrative(*Thing::New()).Found());
}

TEST(DescriptiveTest, AbsentKindsAnswerNeutrally) {
  ThingPtr bare = Thing::New();
  EXPECT_FALSE(FindName(*bare).Found());
  EXPECT_EQ(FindName(*bare).NameText("something"), "something");
  const has::Alias& alias = FindAlias(*bare);
  EXPECT_FALSE(alias.Found());
  // A Thing has a UID even without an Alias, but it is the Alias that answers to it.
  EXPECT_FALSE(alias.HasAlias(bare->UID()));
  EXPECT_FALSE(alias.HasQualifier(""));
  // Empty words must not match by accident, although there is nothing stored to compare them with.
  EXPECT_FALSE(alias.HasQualifierForAlias("", ""));
  EXPECT_THAT(alias.Aliases(), IsEmpty());
  EXPECT_THAT(alias.Qualifiers(), IsEmpty());
  EXPECT_EQ(FindWriting(*bare).WritingText(), "");
  EXPECT_FALSE(bare->FindAttr<has::Description>(Description::Absent()).Found());

  // The absent objects copy to themselves and are never saved.
  const has::Attribute* absents[] = {&Name::Absent(),    &Description::Absent(), &Alias::Absent(),
                                     &Writing::Absent(), &Narrative::Absent(),   &Gender::Absent()};
  // The addresses are compared, so copying must not create a second absent object. An empty field
  // name is how an attribute says that it has nothing to save.
  for (const has::Attribute* absent : absents) {
    EXPECT_EQ(absent->Copy().get(), absent) << absent->TypeName();
    EXPECT_EQ(absent->Marshal().name, "") << absent->TypeName();
  }
}

// Expected lines are regular expressions inside C++ strings, so they are escaped twice: four
// backslashes in the source match a single one in the dump. Quotes and line breaks in a text are
// dumped escaped, which keeps each attribute on one line.
TEST(DescriptiveTest, DumpLines) {
  auto alias = NewAlias({"apple", "+red"});
  // The Alias is put on a Thing that lives through the loop, so its UID is counted and the dump
  // reports two aliases. The empty Alias in the table is on no Thing and reports none.
  ThingPtr thing = Thing::New({alias});
  struct Case {
    has::AttributePtr attribute;
    std::string line;
  } cases[] = {
      {NewName("a \"lamp\""), " attr::Name - \"a \\\\\"lamp\\\\\"\""},
      {NewDescription("Dark.\nVery."), " attr::Description - \"Dark.\\\\nVery.\""},
      {NewWriting("Exit"), " attr::Writing - \"Exit\""},
      {NewNarrative(), " attr::Narrative"},
      {NewGender("f"), " attr::Gender - \"Female\""},
      {alias, " attr::Alias - aliases: 2 \\[\"" + thing->UID() +
                  "\", \"APPLE\"\\], qualifiers: 1 \\[\"RED\"\\]"},
      {NewAlias({}), " attr::Alias - aliases: 0 \\[\\], qualifiers: 0 \\[\\]"},
  };
  for (const Case& c : cases) {
    // MatchesRegex has to match the entire line, so surplus output at either end fails too.
    EXPECT_THAT(DumpLine(*c.attribute), MatchesRegex(ptr + c.line));
  }
}

TEST(DescriptiveTest, MarshalAndUnmarshalRoundTrip) {
  ThingPtr thing = Thing::New({
      NewName(" a brass lamp "),
      NewDescription("  A lamp.\n\n  It is old.  "),
      NewAlias({"lamp", "+brass", "+old:lamp"}),
      NewWriting(" Made in Brenmor "),
      NewNarrative(),
      NewGender("It"),
  });
  // Outer spaces are trimmed from the texts, but the blank line and the indentation within the
  // description must survive.
  const auto saved = fieldsOf(thing->Marshal());
  EXPECT_EQ(saved, (std::map<std::string, std::string>{
                       {"aliases", "+BRASS +OLD:LAMP LAMP"},
                       {"description", "A lamp.\n\n  It is old."},
                       {"gender", "IT"},
                       {"name", "a brass lamp"},
                       {"narrative", ""},
                       {"writing", "Made in Brenmor"},
                   }));
  recordjar::Record record;
  // Marshal gives field names in lower case. They are raised here to the form that the other
  // tests' records use.
  for (const auto& [name, value] : saved) record.Set(text::Upper(name), value);
  LogCapture log;
  ThingPtr back = fromRecord(1, record);
  EXPECT_THAT(log.Messages(), IsEmpty());
  // Saving again must give the same fields, or a Thing would change a little with every save and
  // load.
  EXPECT_EQ(fieldsOf(back->Marshal()), saved);
  EXPECT_EQ(FindName(*back).NameText(""), "a brass lamp");
}

TEST(DescriptiveTest, RecordFieldsTheZoneLoaderReadsAreNotAttributes) {
  LogCapture log;
  ThingPtr thing = fromRecord(
      0, recordjar::Record{
             {"REF", "lamp"}, {"NAME", "a lamp"}, {"LOCATION", "L1"}, {"ZONELINKS", "E→Z2"}});
  // REF ends up on the Thing itself, in upper case. LOCATION and ZONELINKS make no attribute but
  // must be passed over without a message, unlike a field nobody knows.
  EXPECT_EQ(thing->Ref(), "LAMP");
  ASSERT_EQ(thing->FindAttrs<has::Name>().size(), 1u);
  EXPECT_EQ(FindName(*thing).NameText(""), "a lamp");
  EXPECT_THAT(log.Messages(), IsEmpty());

  fromRecord(3, recordjar::Record{{"NAME", "x"}, {"FOO", "bar"}});
  EXPECT_THAT(log.Messages(), ElementsAre("[Record: 3] Unknown attribute: FOO"));
  // Without clearing, the message about record 3 would still be there and the next check would
  // find two.
  log.Clear();
  fromRecord(-1, recordjar::Record{{"FOO", "bar"}});
  EXPECT_THAT(log.Messages(), ElementsAre("Unknown attribute: FOO"));
}

// While the Alias moves, each answer sees it on one Thing or on none, never on both.
TEST(AliasTest, ReadersSeeAtMostOneUIDDuringMoves) {
  auto alias = NewAlias({"coin", "zloty"});
  ThingPtr first = Thing::New({alias});
  ThingPtr second = Thing::New();
  const std::string firstUID = first->UID();
  const std::string secondUID = second->UID();
  // The UID of a Thing that the Alias is never put on, so it must be refused at every moment of
  // the moves.
  const std::string strangerUID = Thing::New()->UID();
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::vector<std::string> aliases = alias->Aliases();
        // The checks look at one answer taken once, since a second call could already see the next
        // move. COIN and ZLOTY are always in it, and a third entry is the UID of the current
        // Thing. ASSERT returns from the lambda, so a failure ends this reader only.
        ASSERT_GE(aliases.size(), 2u);
        ASSERT_LE(aliases.size(), 3u);
        EXPECT_TRUE(std::is_sorted(aliases.begin(), aliases.end()));
        if (aliases.size() == 3) {
          // The UID starts with "#" and therefore sorts ahead of both words.
          EXPECT_THAT(aliases[0], ::testing::AnyOf(firstUID, secondUID));
        }
        EXPECT_TRUE(alias->HasAlias("ZLOTY"));
        EXPECT_FALSE(alias->HasAlias(strangerUID));
      }
    });
  }
  // Even rounds move the Alias from first to second, odd ones back. Removing it before adding it
  // leaves a moment on no Thing, when readers get just two aliases. The test's own pointer keeps
  // it alive meanwhile.
  for (int i = 0; i < 1000; ++i) {
    ThingPtr& from = i % 2 == 0 ? first : second;
    ThingPtr& to = i % 2 == 0 ? second : first;
    from->Remove({alias.get()});
    to->Add(alias);
  }
  // Readers loop until this is set, so it has to come before the joins. They use locals by
  // reference and must have ended before the test returns.
  stop = true;
  for (auto& t : readers) t.join();
}

// Saving, dumping and copying run against the moves here as well. Their results are thrown away,
// as the point is that they can run at the same time as a move.
TEST(AliasTest, ReadersRaceWithMovesBetweenThings) {
  auto alias = NewAlias({"coin", "+gold"});
  ThingPtr first = Thing::New({alias});
  ThingPtr second = Thing::New();
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        EXPECT_TRUE(alias->HasAlias("COIN"));
        EXPECT_TRUE(alias->HasQualifier("GOLD"));
        // Just one is certain: COIN stays, while the UID is missing between Remove and Add.
        EXPECT_GE(alias->Aliases().size(), 1u);
        (void)alias->Marshal();
        (void)DumpLine(*alias);
        (void)alias->Copy();
      }
    });
  }
  for (int i = 0; i < 1000; ++i) {
    ThingPtr& from = i % 2 == 0 ? first : second;
    ThingPtr& to = i % 2 == 0 ? second : first;
    from->Remove({alias.get()});
    to->Add(alias);
  }
  stop = true;
  for (auto& t : readers) t.join();
  // The number of moves is even and the last round, 999, is odd, so the Alias ends up back on
  // first.
  EXPECT_THAT(alias->Aliases(), UnorderedElementsAre("COIN", first->UID()));
}

}  // namespace
}  // namespace attr
