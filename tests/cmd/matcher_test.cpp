// The item matcher over a few hand-made Things: limits, qualifiers, failures, how MatchAll
// puts several descriptions together, and what ME, SELF and a lone ALL mean to a command.

#include "cmd/matcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/holdable.h"
#include "attr/name.h"

namespace cmd {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Candidate lists by the names of the Things in the fixture's pool.
using Lists = std::vector<std::vector<std::string_view>>;

// The balls and the apple of the examples, plus a few that show one rule each.
class MatcherTest : public ::testing::Test {
 protected:
  MatcherTest() {
    add("red ball", {"BALL", "+RED"});
    add("blue ball", {"BALL", "+BLUE"});
    add("green ball", {"BALL", "+GREEN"});
    add("apple", {"APPLE"});
    add("red apple", {"FRUIT", "+RED:APPLE"});  // RED only qualifies it as an APPLE
    add("red flag", {"FLAG", "RED"});           // something that answers to RED
    pool_["statue"] = attr::Thing::New({attr::NewName("statue")});  // no Alias at all
    add("bob", {"BOB"});
    add("self portrait", {"PORTRAIT", "SELF"});  // something that answers to SELF
    add("cup", {"CUP"});
    // Alice types the words, holding the cup.
    pool_["alice"] = attr::Thing::New(
        {attr::NewName("alice"), attr::NewAlias({"ALICE"}), attr::NewPlayerBody()});
    attr::FindBody(*pool_["alice"]).Hold(*attr::FindHoldable(*pool_["cup"]));
  }
  ~MatcherTest() override {
    for (auto& [name, thing] : pool_) thing->Free();
  }

  std::vector<Things> lists(const Lists& names) {
    std::vector<Things> out;
    for (const auto& list : names) {
      Things& things = out.emplace_back();
      for (std::string_view name : list) things.push_back(pool_.at(std::string(name)));
    }
    return out;
  }

  std::map<std::string, attr::ThingPtr> pool_;

 private:
  void add(const std::string& name, std::initializer_list<std::string_view> aliases) {
    pool_[name] = attr::Thing::New({attr::NewName(name), attr::NewAlias(aliases)});
  }
};

std::vector<std::string> split(std::string_view line) {
  std::vector<std::string> words;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    words.emplace_back(line.substr(0, space));
    line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  }
  return words;
}

// A Thing result as its name, Unknown as "?words", NotEnough as "!alias".
std::string describe(const Result& r) {
  const int set = (r.Thing != nullptr) + !r.Unknown.empty() + !r.NotEnough.empty();
  if (set != 1) return "<" + std::to_string(set) + " fields set>";
  if (r.Thing != nullptr) return attr::FindName(*r).NameText("?");
  return r.Unknown.empty() ? "!" + r.NotEnough : "?" + r.Unknown;
}

std::vector<std::string> describe(const std::vector<Result>& results) {
  std::vector<std::string> out;
  for (const Result& r : results) out.push_back(describe(r));
  return out;
}

// Both functions take the lists as separate arguments; these spell out the counts used here.
// The plain reading goes through the forms without one, as most tests of commands never name
// an actor.
Matched match(const Reading& r, const std::vector<std::string>& words,
              const std::vector<Things>& l) {
  const bool plain = r.actor == nullptr && !r.everyItem;
  switch (l.size()) {
    case 0:
      return plain ? Match(words) : Match(r, words);
    case 1:
      return plain ? Match(words, l[0]) : Match(r, words, l[0]);
    case 2:
      return plain ? Match(words, l[0], l[1]) : Match(r, words, l[0], l[1]);
    default:
      return plain ? Match(words, l[0], l[1], l[2]) : Match(r, words, l[0], l[1], l[2]);
  }
}

std::vector<Result> matchAll(const Reading& r, const std::vector<std::string>& words,
                             const std::vector<Things>& l) {
  const bool plain = r.actor == nullptr && !r.everyItem;
  switch (l.size()) {
    case 1:
      return plain ? MatchAll(words, l[0]) : MatchAll(r, words, l[0]);
    case 2:
      return plain ? MatchAll(words, l[0], l[1]) : MatchAll(r, words, l[0], l[1]);
    default:
      return plain ? MatchAll(words, l[0], l[1], l[2]) : MatchAll(r, words, l[0], l[1], l[2]);
  }
}

TEST_F(MatcherTest, Cases) {
  const Lists balls{{"red ball", "blue ball", "green ball", "apple"}};
  const Lists apples{{"apple", "red apple"}};
  const Lists people{{"red ball", "alice", "bob"}};
  struct matchCase {
    std::string_view words;       // as the engine leaves them: upper-cased, no stop words
    bool all = false;             // MatchAll rather than Match
    bool every = false;           // read for a command of many items: Reading::everyItem
    std::string_view actor = {};  // the name of the one who typed the words; empty for nobody
    Lists lists;
    std::vector<std::string> want;
    std::vector<std::string> left = {};  // the words Match leaves for the next match
  };
  const std::vector<matchCase> cases{
      {.words = "", .lists = balls, .want = {}},
      {.words = "BALL", .lists = balls, .want = {"red ball"}},
      {.words = "BLUE BALL", .lists = balls, .want = {"blue ball"}},
      // BLUE leaves only the blue ball, which is not RED: RED is the next description's.
      {.words = "RED BLUE BALL", .lists = balls, .want = {"blue ball"}, .left = {"RED"}},
      {.words = "RED", .lists = balls, .want = {"?RED"}},
      {.words = "PURPLE BALL", .lists = balls, .want = {"red ball"}, .left = {"PURPLE"}},
      {.words = "FOO BAR 2ND BALL", .lists = balls, .want = {"blue ball"}, .left = {"FOO", "BAR"}},

      // Limit words.
      {.words = "ALL BALL", .lists = balls, .want = {"red ball", "blue ball", "green ball"}},
      {.words = "2 BALL", .lists = balls, .want = {"red ball", "blue ball"}},
      {.words = "5 BALL", .lists = balls, .want = {"red ball", "blue ball", "green ball"}},
      {.words = "2ND BALL", .lists = balls, .want = {"blue ball"}},
      {.words = "1TH BALL", .lists = balls, .want = {"red ball"}},
      {.words = "2ST BALL", .lists = balls, .want = {"blue ball"}},
      {.words = "3RD BALL", .lists = balls, .want = {"green ball"}},
      {.words = "2-3 BALL", .lists = balls, .want = {"blue ball", "green ball"}},
      {.words = "3-2 BALL", .lists = balls, .want = {"blue ball", "green ball"}},
      {.words = "4TH BALL", .lists = balls, .want = {"!BALL"}},
      {.words = "0 BALL", .lists = balls, .want = {"!BALL"}},
      {.words = "0TH BALL", .lists = balls, .want = {"!BALL"}},
      {.words = "99999999 BALL", .lists = balls, .want = {"red ball", "blue ball", "green ball"}},
      {.words = "99999999999999999999TH BALL", .lists = balls, .want = {"!BALL"}},
      // Limits count the candidates the qualifiers left.
      {.words = "ALL RED BALL", .lists = balls, .want = {"red ball"}},
      {.words = "2ND GREEN BALL", .lists = balls, .want = {"!BALL"}},
      // Not limit words: the first ball is taken and the word is left over.
      {.words = "2X BALL", .lists = balls, .want = {"red ball"}, .left = {"2X"}},
      {.words = "1-2-3 BALL", .lists = balls, .want = {"red ball"}, .left = {"1-2-3"}},
      {.words = "2- BALL", .lists = balls, .want = {"red ball"}, .left = {"2-"}},
      {.words = "-2 BALL", .lists = balls, .want = {"red ball"}, .left = {"-2"}},
      {.words = "2NDS BALL", .lists = balls, .want = {"red ball"}, .left = {"2NDS"}},
      // The last word is always the alias, even when it looks like a limit.
      {.words = "ALL", .lists = balls, .want = {"?ALL"}},
      {.words = "2", .lists = balls, .want = {"?2"}},

      // Candidates: lists joined in order; no Alias, no match; no lists, nothing named.
      {.words = "ALL BALL",
       .lists = {{"red ball"}, {"apple"}, {"blue ball"}},
       .want = {"red ball", "blue ball"}},
      {.words = "2ND BALL", .lists = {{"red ball"}, {"apple", "blue ball"}}, .want = {"blue ball"}},
      {.words = "STATUE", .lists = {{"statue"}}, .want = {"?STATUE"}},
      {.words = "BALL", .lists = {}, .want = {"?BALL"}},

      // A qualifier bound to an alias qualifies only that alias.
      {.words = "RED APPLE", .lists = apples, .want = {"red apple"}},
      {.words = "ALL APPLE", .lists = apples, .want = {"apple", "red apple"}},
      {.words = "RED FRUIT", .lists = apples, .want = {"red apple"}, .left = {"RED"}},
      {.words = "RED FRUIT", .all = true, .lists = apples, .want = {"?RED", "red apple"}},

      // Several descriptions.
      {.words = "", .all = true, .lists = balls, .want = {}},
      {.words = "BALL APPLE", .all = true, .lists = balls, .want = {"red ball", "apple"}},
      {.words = "FOO BAR APPLE", .all = true, .lists = balls, .want = {"?FOO BAR", "apple"}},
      {.words = "BALL BALL", .all = true, .lists = balls, .want = {"red ball"}},
      {.words = "RED BLUE BALL", .all = true, .lists = balls, .want = {"?RED", "blue ball"}},
      {.words = "RED BLUE BALL",
       .all = true,
       .lists = {{"red ball", "blue ball"}, {"red flag"}},
       .want = {"red flag", "blue ball"}},
      {.words = "APPLE ALL BALL",
       .all = true,
       .lists = balls,
       .want = {"apple", "red ball", "blue ball", "green ball"}},
      // A Thing named again keeps the place of its last naming.
      {.words = "ALL BALL BLUE BALL",
       .all = true,
       .lists = balls,
       .want = {"red ball", "green ball", "blue ball"}},
      // Only adjacent unknown words join; a NotEnough never joins.
      {.words = "FOO BALL BAR", .all = true, .lists = balls, .want = {"?FOO", "red ball", "?BAR"}},
      {.words = "4TH BALL FOO", .all = true, .lists = balls, .want = {"!BALL", "?FOO"}},
      {.words = "FOO 4TH BALL", .all = true, .lists = balls, .want = {"?FOO", "!BALL"}},
      {.words = "FOO BAR 4TH BALL 5TH BALL",
       .all = true,
       .lists = balls,
       .want = {"?FOO BAR", "!BALL", "!BALL"}},

      // ME and SELF name the actor when it is a candidate, as one more alias of it.
      {.words = "ME", .actor = "alice", .lists = people, .want = {"alice"}},
      {.words = "SELF", .actor = "alice", .lists = people, .want = {"alice"}},
      {.words = "ME", .lists = people, .want = {"?ME"}},  // nobody typed it
      {.words = "ME", .actor = "alice", .lists = balls, .want = {"?ME"}},
      {.words = "ME", .actor = "alice", .lists = {{"bob"}, {"alice"}}, .want = {"alice"}},
      {.words = "2ND ME", .actor = "alice", .lists = people, .want = {"!ME"}},
      {.words = "ALL ME", .actor = "alice", .lists = people, .want = {"alice"}},
      {.words = "FOO ME", .actor = "alice", .lists = people, .want = {"alice"}, .left = {"FOO"}},
      // Something that answers to the word itself keeps it.
      {.words = "SELF",
       .actor = "alice",
       .lists = {{"alice", "self portrait"}},
       .want = {"self portrait"}},
      {.words = "ME", .actor = "alice", .lists = {{"alice", "self portrait"}}, .want = {"alice"}},
      {.words = "BALL ME",
       .all = true,
       .actor = "alice",
       .lists = people,
       .want = {"red ball", "alice"}},
      {.words = "ME ALICE SELF", .all = true, .actor = "alice", .lists = people, .want = {"alice"}},
      // An actor without aliases still answers to ME.
      {.words = "ME", .actor = "statue", .lists = {{"statue"}}, .want = {"statue"}},

      // A lone ALL read for every item: each candidate once, in order, less what the actor
      // holds, wears or wields; possibly none at all.
      {.words = "ALL",
       .every = true,
       .actor = "alice",
       .lists = {{"red ball", "cup", "alice"}, {"apple", "red ball"}},
       .want = {"red ball", "alice", "apple"}},
      {.words = "ALL",
       .all = true,
       .every = true,
       .actor = "alice",
       .lists = {{"red ball", "cup", "alice"}, {"apple", "red ball"}},
       .want = {"red ball", "alice", "apple"}},
      {.words = "ALL",
       .all = true,
       .every = true,
       .actor = "alice",
       .lists = {{"cup"}},
       .want = {}},
      {.words = "ALL", .all = true, .every = true, .lists = {{}}, .want = {}},
      {.words = "ALL", .all = true, .every = true, .lists = {{"cup"}}, .want = {"cup"}},
      // Only a lone ALL: as a limit, or beside other descriptions, it is what it always was.
      {.words = "ALL", .all = true, .actor = "alice", .lists = balls, .want = {"?ALL"}},
      {.words = "ALL BALL",
       .all = true,
       .every = true,
       .lists = balls,
       .want = {"red ball", "blue ball", "green ball"}},
      {.words = "APPLE ALL", .all = true, .every = true, .lists = balls, .want = {"apple", "?ALL"}},
      {.words = "ALL ALL", .all = true, .every = true, .lists = balls, .want = {"?ALL ALL"}},
  };
  for (const matchCase& c : cases) {
    SCOPED_TRACE(std::string(c.all ? "MatchAll " : "Match ") + std::string(c.words) +
                 (c.every ? " for every item" : "") +
                 (c.actor.empty() ? "" : " by " + std::string(c.actor)));
    const std::vector<std::string> words = split(c.words);
    const std::vector<Things> candidates = lists(c.lists);
    const Reading reading{c.actor.empty() ? nullptr : pool_.at(std::string(c.actor)).get(),
                          c.every};
    if (c.all) {
      EXPECT_THAT(describe(matchAll(reading, words, candidates)), ElementsAreArray(c.want));
      continue;
    }
    const Matched m = match(reading, words, candidates);
    EXPECT_THAT(describe(m.results), ElementsAreArray(c.want));
    EXPECT_THAT(m.words, ElementsAreArray(c.left));
  }
}

// Scripted commands name an exact Thing by its UID, and handlers use the result as the Thing.
TEST_F(MatcherTest, UIDNamesTheExactThing) {
  const Things balls = lists({{"red ball", "blue ball"}})[0];
  const Matched m = Match({balls[1]->UID()}, balls);
  ASSERT_EQ(m.results.size(), 1u);
  EXPECT_EQ(m.results[0]->UID(), balls[1]->UID());
  EXPECT_EQ(&*m.results[0], balls[1].get());
}

TEST_F(MatcherTest, MergeKeepsNewThingsFirstAndEveryFailure) {
  const Things t = lists({{"red ball", "blue ball"}})[0];
  const std::vector<Result> matches{{t[0], {}, {}}, {nullptr, "FOO", {}}};
  const std::vector<Result> results{{t[1], {}, {}}, {t[0], {}, {}}, {nullptr, {}, "BALL"}};
  EXPECT_THAT(describe(mergeUniqueResults(matches, results)),
              ElementsAre("blue ball", "!BALL", "red ball", "?FOO"));
}

// Typed numbers of any length are bounded, not overflowed.
TEST(LimitWordTest, NumbersSaturate) {
  EXPECT_EQ(leadingDigits("9999999"), (Digits{maxLimit, 7}));
  EXPECT_EQ(leadingDigits("10000000"), (Digits{maxLimit, 8}));
  EXPECT_EQ(leadingDigits("123AB4"), (Digits{123, 3}));
  EXPECT_EQ(leadingDigits("X1"), (Digits{0, 0}));
  EXPECT_EQ(specialQualifier("99999999999999999999TH"), (Limit{maxLimit - 1, maxLimit}));
  EXPECT_EQ(specialQualifier("5-99999999999999999999"), (Limit{4, maxLimit}));
  const std::string huge(100000, '9');
  EXPECT_EQ(leadingDigits(huge), (Digits{maxLimit, huge.size()}));
  EXPECT_EQ(specialQualifier(huge + "-" + huge + "X"), noLimit);
}

}  // namespace
}  // namespace cmd
