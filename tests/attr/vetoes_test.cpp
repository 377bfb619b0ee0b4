// Fixed vetoes, barriers on exits, and finding every veto checker of a Thing.

#include "attr/vetoes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "attr/alias.h"
#include "attr/barrier.h"
#include "attr/exits.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/thing.h"
#include "support/attr_fakes.h"
#include "support/log_capture.h"

namespace attr {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::UnorderedElementsAre;
using testing_support::LogCapture;

// Addresses change from run to run, so a dump is matched as a pattern. The class takes lower-case
// hexadecimal digits only.
const std::string ptr = "0x[0-9a-f]+";

using testing_support::DumpLines;

// Builds a Thing by reading a record. Both sets of kinds are registered first, so that the fields
// can be read as their kinds. Several tests come through here in one process, some more than once,
// so registering has to be repeatable.
ThingPtr fromRecord(const recordjar::Record& record) {
  RegisterKinds();
  RegisterWorldKinds();
  ThingPtr thing = Thing::New();
  thing->Unmarshal(-1, record);
  return thing;
}

// The fields of a record other than "ref".
std::map<std::string, std::string> fieldsOf(const recordjar::Record& record) {
  // Being a map, it orders the fields by name, so a comparison does not depend on their order in
  // the record. If a name came twice, emplace would keep the first value.
  std::map<std::string, std::string> fields;
  for (const auto [name, value] : record) {
    if (name != "ref") fields.emplace(name, value);
  }
  return fields;
}

// "" for no veto, else "COMMAND: message".
std::string said(const has::VetoPtr& veto) {
  // Joining both parts lets one string comparison check the command and the message, and lets a
  // table list refusals and passes side by side.
  return veto == nullptr ? "" : veto->Command() + ": " + veto->Message();
}

TEST(VetoesTest, CheckFindsTheFirstWordWithAVeto) {
  ThingPtr actor = Thing::New();
  auto vetoes = NewVetoes({NewVeto("GET", "The statue is far too heavy."),
                           NewVeto("drop", "You cannot let go."), NewVeto("COMBAT", "Not here."),
                           NewVeto("DROP", "It sticks to your hand.")});
  struct Case {
    // The order of these words decides, not the order of the vetoes: DROP before GET finds DROP's
    // veto, GET before DROP finds GET's. A word without a veto is passed over, so HIT, COMBAT
    // reaches COMBAT.
    std::vector<std::string_view> words;
    const char* want;
  } cases[] = {
      {{"GET"}, "GET: The statue is far too heavy."},
      {{"EXAMINE"}, ""},
      {{"EXAMINE", "EXAM"}, ""},
      // A later veto for the same word replaces the earlier one.
      {{"DROP"}, "DROP: It sticks to your hand."},
      {{"HIT", "COMBAT"}, "COMBAT: Not here."},
      {{"DROP", "GET"}, "DROP: It sticks to your hand."},
      {{"GET", "DROP"}, "GET: The statue is far too heavy."},
      {{"get"}, ""},  // command words arrive upper-cased
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(said(vetoes->Check(*actor, std::span<const std::string_view>(c.words))), c.want)
        << ::testing::PrintToString(c.words);
  }
  // A braced list of words has to be accepted as well as a span, with the same answer.
  EXPECT_EQ(said(vetoes->Check(*actor, {"HIT", "COMBAT"})), "COMBAT: Not here.");
  // The absent Vetoes can be asked like a real one and answers null, so a caller need not test for
  // it first.
  EXPECT_EQ(Vetoes::Absent().Check(*actor, {"GET"}), nullptr);
}

TEST(VetoesTest, FieldReadSkipsEmptyEntriesAndWritesTheTagByCount) {
  // Four entries parted by a line feed and a colon. The first is trimmed and its command
  // upper-cased, giving GET with "Too heavy."; the second has no message and the third no command,
  // so both are dropped.
  ThingPtr statue = fromRecord(recordjar::Record{
      {"VETOES",
       "get\u2192 Too heavy. \n: drop\u2192\n: \u2192No command\n: examine\u2192Dusty."}});
  const auto found = statue->FindAttrs<has::Vetoes>();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(said(found[0]->Check(*statue, {"GET"})), "GET: Too heavy.");
  EXPECT_EQ(found[0]->Check(*statue, {"DROP"}), nullptr);
  EXPECT_EQ(said(found[0]->Check(*statue, {"EXAMINE"})), "EXAMINE: Dusty.");
  // Two vetoes are left, so the tag is the plural one. They are written sorted by command, EXAMINE
  // before GET, although they were read the other way round.
  EXPECT_EQ(fieldsOf(statue->Marshal()),
            (std::map<std::string, std::string>{
                {"vetoes", "EXAMINE\u2192Dusty.\n: GET\u2192Too heavy."}}));

  // With a single veto the tag written is the singular "veto".
  ThingPtr one = fromRecord(recordjar::Record{{"VETO", "GET\u2192Too heavy."}});
  const std::map<std::string, std::string> written = fieldsOf(one->Marshal());
  EXPECT_EQ(written, (std::map<std::string, std::string>{{"veto", "GET\u2192Too heavy."}}));
  // Writing and reading again gives the same field.
  ThingPtr again = fromRecord(recordjar::Record{{"VETO", written.at("veto")}});
  EXPECT_EQ(fieldsOf(again->Marshal()), written);

  EXPECT_EQ(Vetoes::Absent().Marshal().name, "");
}

TEST(VetoesTest, CopyDumpAndFree) {
  ThingPtr actor = Thing::New();
  auto vetoes = NewVetoes({NewVeto("GET", "No."), NewVeto("DROP", "Never.")});
  // Copy answers a more general pointer, so it is cast back before Check can be called on it. A
  // copy of another type would give null and stop the test at the assertion.
  const auto copy = std::dynamic_pointer_cast<has::Vetoes>(vetoes->Copy());
  ASSERT_NE(copy, nullptr);
  // The copy shares the immutable vetoes; freeing the source below leaves the copy's.
  EXPECT_EQ(copy->Check(*actor, {"GET"}), vetoes->Check(*actor, {"GET"}));
  EXPECT_EQ(said(copy->Check(*actor, {"GET"})), "GET: No.");
  // Copying the absent Vetoes gives back that one object rather than a new one.
  EXPECT_EQ(Vetoes::Absent().Copy().get(), &Vetoes::Absent());

  // The pattern has to match the whole dump. DROP comes before GET although it was added second,
  // and the last child is drawn with a backquote instead of a bar. The bar is escaped because it
  // has a meaning of its own in a pattern.
  EXPECT_THAT(DumpLines(*vetoes),
              MatchesRegex("`- " + ptr + " attr::Vetoes - vetoes: 2\n" +  //
                           "   \\|- " + ptr + " attr::Veto - cmd: \"DROP\", msg: \"Never.\"\n" +
                           "   `- " + ptr + " attr::Veto - cmd: \"GET\", msg: \"No.\"\n"));

  // Free empties the attribute but the object lives on while this pointer holds it, so Check may
  // still be called and finds nothing.
  vetoes->Free();
  EXPECT_EQ(vetoes->Check(*actor, {"GET"}), nullptr);
  EXPECT_EQ(said(copy->Check(*actor, {"GET"})), "GET: No.");
}

// A guard standing in the way north of the players, letting other guards pass.
class BarrierTest : public ::testing::Test {
 protected:
  ThingPtr guard = Thing::New({NewName("the guard"), NewBarrier(North, {"guard"}, {"Player"})});
  // A Barrier is found as a Vetoes, which the name beside it is not, so it is the first match. The
  // reference is taken from guard, so guard must be declared before it and has to outlive it.
  has::Vetoes& barrier = *guard->FindAttrs<has::Vetoes>().at(0);
};

TEST_F(BarrierTest, StopsOnlyTheDeniedGoingItsWay) {
  // The four actors cover the combinations: denied, both denied and allowed, in neither list, and
  // without aliases. The barrier was given "Player" and the alias is "player", so case does not
  // matter.
  ThingPtr player = Thing::New({NewAlias({"player", "bob"})});
  ThingPtr guardPlayer = Thing::New({NewAlias({"player", "guard"})});
  ThingPtr stranger = Thing::New({NewAlias({"cat"})});
  ThingPtr nobody = Thing::New({NewName("a ghost")});
  // The direction is spelt out whatever was typed. For "n" the veto's command is "N", the word
  // upper-cased, while the message still says north.
  const std::string stopped = "You cannot go north, the guard is blocking your way.";
  struct Case {
    // A plain pointer, valid because the ThingPtrs above outlive the table.
    const Thing* actor;
    std::vector<std::string_view> words;
    std::string want;
  } cases[] = {
      {player.get(), {"NORTH"}, "NORTH: " + stopped},
      {player.get(), {"n"}, "N: " + stopped},
      {player.get(), {"SOUTH"}, ""},
      {player.get(), {"GET"}, ""},
      {player.get(), {"GET", "NORTH"}, ""},  // only the first word counts
      {guardPlayer.get(), {"NORTH"}, ""},    // allowed wins over denied
      {stranger.get(), {"NORTH"}, ""},       // named by neither list
      {nobody.get(), {"NORTH"}, ""},         // no aliases at all
      {player.get(), {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(said(barrier.Check(*c.actor, std::span<const std::string_view>(c.words))), c.want)
        << ::testing::PrintToString(c.words) << " " << c.actor->String();
  }
  EXPECT_EQ(Barrier::Absent().Check(*player, {"NORTH"}), nullptr);
}

TEST_F(BarrierTest, BlockerIsSomethingUnlessANamedNonLocation) {
  ThingPtr player = Thing::New({NewAlias({"PLAYER"})});
  struct Case {
    // The third owner has a name but also exits, which make it a location, so the message says
    // "something" and not "a cave".
    ThingPtr owner;
    const char* want;
  } cases[] = {
      {Thing::New({NewName("a troll")}), "You cannot go up, a troll is blocking your way."},
      {Thing::New(), "You cannot go up, something is blocking your way."},
      {Thing::New({NewName("a cave"), NewExits()}),
       "You cannot go up, something is blocking your way."},
  };
  for (const Case& c : cases) {
    // Added after the owner is built, so that one barrier definition serves the owners in turn.
    c.owner->Add(NewBarrier(Up, {}, {"PLAYER"}));
    const auto checker = FindAllVetoes(*c.owner);
    ASSERT_EQ(checker.size(), 1u);
    const has::VetoPtr veto = checker[0]->Check(*player, {"UP"});
    ASSERT_NE(veto, nullptr) << c.want;
    EXPECT_EQ(veto->Message(), c.want);
  }
}

TEST_F(BarrierTest, FieldReadAndWritten) {
  struct Case {
    const char* field;
    // The form written back has its keys in the order ALLOW, DENY, EXIT and its values
    // upper-cased. For the second case SE becomes SOUTHEAST, the gap in "a,b,,c" is dropped, and
    // the empty ALLOW is written as a bare key.
    const char* written;
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
  } cases[] = {
      {"EXIT\u2192north ALLOW\u2192guard DENY\u2192player",
       "ALLOW\u2192GUARD DENY\u2192PLAYER EXIT\u2192NORTH",
       {"GUARD"},
       {"PLAYER"}},
      {"exit\u2192SE deny\u2192a,b,,c allow\u2192",
       "ALLOW DENY\u2192A,B,C EXIT\u2192SOUTHEAST",
       {},
       {"A", "B", "C"}},
      // Not a direction, or no EXIT at all: north.
      {"EXIT\u2192SIDEWAYS DENY\u2192PLAYER",
       "ALLOW DENY\u2192PLAYER EXIT\u2192NORTH",
       {},
       {"PLAYER"}},
      {"DENY\u2192PLAYER", "ALLOW DENY\u2192PLAYER EXIT\u2192NORTH", {}, {"PLAYER"}},
  };
  for (const Case& c : cases) {
    ThingPtr thing = fromRecord(recordjar::Record{{"BARRIER", c.field}});
    const has::Barrier& read = FindBarrier(*thing);
    ASSERT_TRUE(read.Found()) << c.field;
    EXPECT_THAT(read.Allowed(), ::testing::UnorderedElementsAreArray(c.allowed)) << c.field;
    EXPECT_THAT(read.Denied(), ::testing::UnorderedElementsAreArray(c.denied)) << c.field;
    const std::map<std::string, std::string> written = fieldsOf(thing->Marshal());
    EXPECT_EQ(written, (std::map<std::string, std::string>{{"barrier", c.written}})) << c.field;
    // Reading what was written and writing it again must change nothing.
    ThingPtr again = fromRecord(recordjar::Record{{"BARRIER", written.at("barrier")}});
    EXPECT_EQ(fieldsOf(again->Marshal()), written) << c.field;
  }

  // SIDEWAYS means north: a player going north is stopped.
  ThingPtr sideways =
      fromRecord(recordjar::Record{{"BARRIER", "EXIT\u2192SIDEWAYS DENY\u2192PLAYER"}});
  ThingPtr player = Thing::New({NewAlias({"PLAYER"})});
  EXPECT_NE(FindVetoes(*sideways).Check(*player, {"N"}), nullptr);
}

TEST_F(BarrierTest, UnknownKeysAreLoggedAndIgnored) {
  // The capture has to exist before the record is read, because the message is logged during that
  // read.
  LogCapture log;
  ThingPtr thing = fromRecord(recordjar::Record{{"BARRIER", "EXIT\u2192E colour\u2192Red"}});
  // Exactly one message is allowed. Key and value are upper-cased by the time it is logged.
  EXPECT_THAT(log.Messages(),
              ElementsAre("Barrier.unmarshal unknown attribute: \"COLOUR\": \"RED\""));
  // The unknown pair is not written back, and the rest of the field still counts: E is read as
  // EAST.
  EXPECT_EQ(fieldsOf(thing->Marshal()),
            (std::map<std::string, std::string>{{"barrier", "ALLOW DENY EXIT\u2192EAST"}}));
}

TEST_F(BarrierTest, CopyAndDump) {
  auto original = NewBarrier(Down, {"b", "a"}, {"c"});
  // Cast to Barrier itself, since Allowed and Denied are not part of the veto interface.
  const auto copy = std::dynamic_pointer_cast<Barrier>(original->Copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_THAT(copy->Allowed(), UnorderedElementsAre("A", "B"));
  EXPECT_THAT(copy->Denied(), ElementsAre("C"));
  EXPECT_EQ(copy->Marshal().value, original->Marshal().value);
  EXPECT_EQ(Barrier::Absent().Copy().get(), &Barrier::Absent());
  // The lists are dumped in sorted order: "b", "a" went in, and A, B comes out.
  EXPECT_THAT(
      DumpLines(*copy),
      MatchesRegex("`- " + ptr + " attr::Barrier - exit: \"down\", allow: 2 \\[\"A\", \"B\"\\], " +
                   "deny: 1 \\[\"C\"\\]\n"));
}

TEST(FindAllVetoesTest, EveryCheckerInAttributeOrder) {
  auto barrier = NewBarrier(North, {}, {"PLAYER"});
  auto vetoes = NewVetoes({NewVeto("GET", "No.")});
  ThingPtr thing = Thing::New({barrier, NewName("a guard"), vetoes});
  // Both sides are cast to has::Vetoes pointers, the type that FindAllVetoes returns, so that like
  // is compared with like. The name between the two checkers is skipped.
  EXPECT_THAT(FindAllVetoes(*thing), ElementsAre(static_cast<has::Vetoes*>(barrier.get()),
                                                 static_cast<has::Vetoes*>(vetoes.get())));
  // FindVetoes gives only the first checker. Here that is the barrier, so the veto on GET would be
  // missed by asking it alone.
  EXPECT_EQ(&FindVetoes(*thing), static_cast<has::Vetoes*>(barrier.get()));
  EXPECT_THAT(FindAllVetoes(*Thing::New({NewName("a rock")})), IsEmpty());
  EXPECT_FALSE(FindVetoes(*Thing::New()).Found());
  // The copy is a temporary that lives to the end of this statement, long enough for the reference
  // FindBarrier takes from it.
  EXPECT_THAT(FindBarrier(*thing->Copy()).Denied(), ElementsAre("PLAYER"));
}

}  // namespace
}  // namespace attr
