// Health: clamping, lazy regeneration on its tick grid, the prompt part, files and dumps.

#include "attr/health.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "attr/player.h"
#include "attr/thing.h"
#include "support/log_capture.h"
#include "text/fold.h"

namespace attr {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing_support::LogCapture;

// The colours and the hard space are std::string objects, so that `+` can join them with literals
// into the expected prompts.
const std::string red = "\033[31m";
const std::string green = "\033[32m";
const std::string yellow = "\033[33m";
const std::string magenta = "\033[35m";
const std::string hs(text::hardSpace);

constexpr std::int64_t T = 1'700'000'000;  // an arbitrary moment, in seconds since 1970

// A wall clock that only moves when told to.
class FakeClock {
 public:
  // The returned function keeps a pointer to this FakeClock. The clock must outlive the Health
  // that reads it, so tests declare it first.
  Health::Clock clock() {
    return [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now_)); };
  }
  void Set(std::int64_t seconds) { now_ = seconds; }

 private:
  // The time starts at T, so a look before the first Set happens at T.
  std::atomic<std::int64_t> now_{T};
};

// The text is copied into a string before the temporary record that Marshal returns is gone.
std::string healthField(const Thing& thing) {
  return std::string(thing.Marshal().Value("health"));
}

// The rows with `big` would overflow a plain addition, so the sum has to be limited without
// computing it first. An amount of 0 still clamps: 40 of 30 becomes 30. A maximum of 0 leaves 0
// whatever is added.
TEST(HealthTest, AdjustKeepsWithinNothingAndTheMaximum) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t current, maximum, amount, want;
  } cases[] = {
      {3, 30, -5, 0},       {3, 30, 100, 30},  {10, 30, 5, 15},
      {10, 30, 0, 10},      {40, 30, 0, 30},  // a hand-written file above its maximum
      {big, big, big, big}, {0, big, -big, 0}, {5, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // AutoUpdate is never switched on here, so regeneration cannot blur the result of the
    // adjustment.
    auto health = NewHealth(c.current, c.maximum, 2, std::chrono::seconds(10));
    health->Adjust(c.amount);
    EXPECT_EQ(health->State().current, c.want) << c.current << " + " << c.amount;
    EXPECT_EQ(health->State().maximum, c.maximum);
  }
}

// Points are worked out when somebody looks, from the ticks passed since the last look. In the
// second scenario the look at T+45 covers the ticks at T+10, T+20, T+30 and T+40, so 10 + 4 * 2 =
// 18. The next tick stays at T+50 and does not move to T+55.
TEST(HealthTest, RegeneratesOnTheGridThatTheFirstLookStarts) {
  // 10 of 30, 2 points every 10 seconds, enabled at T. Each step reads at a moment.
  struct Step {
    std::int64_t at;
    std::int64_t want;
  };
  const std::vector<std::vector<Step>> scenarios = {
      // The first look only starts the grid; each tick then gives its points.
      {{T, 10}, {T + 9, 10}, {T + 10, 12}, {T + 19, 12}, {T + 20, 14}, {T + 31, 16}},
      // Silent for 35 seconds after the first tick: 4 ticks at once, grid kept.
      {{T, 10}, {T + 45, 18}, {T + 49, 18}, {T + 50, 20}},
      // Never past the maximum.
      {{T, 10}, {T + 1000, 30}, {T + 1010, 30}},
      // A clock that goes back gives nothing.
      {{T, 10}, {T - 100, 10}, {T + 10, 12}},
  };
  // Each scenario has its own clock and Health, because both the points and the grid carry over
  // from one look to the next.
  for (std::size_t i = 0; i < scenarios.size(); ++i) {
    FakeClock clock;
    auto health = NewHealth(10, 30, 2, std::chrono::seconds(10), clock.clock());
    health->AutoUpdate(true);
    for (const Step& step : scenarios[i]) {
      // The clock has to move before the look, since nothing regenerates between looks.
      clock.Set(step.at);
      EXPECT_EQ(health->State().current, step.want) << "scenario " << i << " at T+" << step.at - T;
    }
  }
}

TEST(HealthTest, AdjustAndPromptRegenerateToo) {
  FakeClock clock;
  auto health = NewHealth(10, 30, 2, std::chrono::seconds(10), clock.clock());
  health->AutoUpdate(true);
  health->Adjust(0);  // starts the grid
  clock.Set(T + 10);
  health->Adjust(-1);  // 10 + 2 - 1
  EXPECT_EQ(health->State().current, 11);
  clock.Set(T + 20);
  // The prompt is itself a look: the tick at T+20 turns 11 into 13 before the text is made. 13 of
  // 30 is about 43 percent, which is yellow.
  EXPECT_EQ(health->Prompt(has::promptShort), "H:" + yellow + "13" + magenta);
}

TEST(HealthTest, IdleHealthDoesNotRegenerate) {
  FakeClock clock;
  auto health = NewHealth(10, 30, 2, std::chrono::seconds(10), clock.clock());
  // AutoUpdate has not been called yet, so neither this look nor the one 1000 seconds later adds
  // points.
  EXPECT_EQ(health->State().current, 10);
  clock.Set(T + 1000);
  EXPECT_EQ(health->State().current, 10);

  // Switching off forgets the grid; switching on again starts a new one without points.
  health->AutoUpdate(true);
  // This look starts a grid with its next tick at T+1010, so that switching off has something to
  // forget. If that grid survived, the look at T+2000 after switching on again would pay about a
  // hundred ticks and fill the health to 30.
  health->State();
  health->AutoUpdate(false);
  clock.Set(T + 2000);
  EXPECT_EQ(health->State().current, 10);
  health->AutoUpdate(true);
  EXPECT_EQ(health->State().current, 10);
  clock.Set(T + 2010);
  EXPECT_EQ(health->State().current, 12);
}

TEST(HealthTest, FullHealthStillAdvancesTheGrid) {
  FakeClock clock;
  auto health = NewHealth(30, 30, 2, std::chrono::seconds(10), clock.clock());
  health->AutoUpdate(true);
  health->State();  // grid from T + 10
  // The ticks at T+10 and T+20 pass while the health is full. Had the grid stood still, the look
  // at T+26 would pay both and give 29 instead of 25.
  clock.Set(T + 25);
  EXPECT_EQ(health->State().current, 30);  // the next tick is now T + 30
  health->Adjust(-5);
  clock.Set(T + 26);
  EXPECT_EQ(health->State().current, 25);  // ticks missed while full are not paid out
  clock.Set(T + 30);
  EXPECT_EQ(health->State().current, 27);
}

// A frequency of zero or less must turn regeneration off and not be divided by. A maximum of zero
// or less has no percentage, and its prompt is red. With a maximum of -5 the 0 gets one hard
// space, because the number is padded to the width of the maximum's text, sign included.
TEST(HealthTest, NoFrequencyOrNoMaximumNeverFails) {
  struct Case {
    std::int64_t current, maximum, regens, frequency;
    std::string shortPrompt;
  } cases[] = {
      {10, 30, 2, 0, "H:" + yellow + "10" + magenta},
      {10, 30, 2, -10, "H:" + yellow + "10" + magenta},
      {0, 0, 2, 10, "H:" + red + "0" + magenta},
      {0, 0, 0, 0, "H:" + red + "0" + magenta},
      {0, -5, 2, 10, "H:" + red + hs + "0" + magenta},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    auto health =
        NewHealth(c.current, c.maximum, c.regens, std::chrono::seconds(c.frequency), clock.clock());
    health->AutoUpdate(true);
    // The prompt is read when the grid would start, at the first tick and long after, and must be
    // the same each time.
    for (std::int64_t at : {T, T + 10, T + 1000}) {
      clock.Set(at);
      EXPECT_EQ(health->Prompt(has::promptShort), c.shortPrompt)
          << c.maximum << " / " << c.frequency;
    }
    EXPECT_EQ(health->State().current, c.current) << c.maximum << " / " << c.frequency;
  }
}

// A hundred ticks of the largest 64-bit value overflow when multiplied or added, and so does a
// percentage taken as current times 100. The points must stop at the maximum and the colour must
// still be green.
TEST(HealthTest, HugeNumbersSaturate) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  FakeClock clock;
  auto health = NewHealth(1, big, big, std::chrono::seconds(1), clock.clock());
  health->AutoUpdate(true);
  health->State();
  clock.Set(T + 100);
  EXPECT_EQ(health->State().current, big);
  EXPECT_EQ(health->Prompt(has::promptShort), "H:" + green + std::to_string(big) + magenta);
}

// Above 75 percent is green, above 25 up to 75 is yellow, and 25 or less is red: 7 of 30 is about
// 23 percent. The current value is padded to the maximum's width, so 0 of 100 gets two hard
// spaces. Style 4 gives the number without a label.
TEST(HealthTest, PromptColourAndPadding) {
  struct Case {
    std::int64_t current, maximum;
    has::PromptStyle style;
    std::string want;
  } cases[] = {
      {7, 30, has::promptShort, "H:" + red + hs + "7" + magenta},
      {7, 30, has::promptLong, "Health: " + red + hs + "7" + magenta + "/30 "},
      {76, 100, has::promptShort, "H:" + green + hs + "76" + magenta},
      {75, 100, has::promptShort, "H:" + yellow + hs + "75" + magenta},
      {26, 100, has::promptShort, "H:" + yellow + hs + "26" + magenta},
      {25, 100, has::promptShort, "H:" + red + hs + "25" + magenta},
      {100, 100, has::promptShort, "H:" + green + "100" + magenta},
      {0, 100, has::promptShort, "H:" + red + hs + hs + "0" + magenta},
      {30, 30, has::promptLong, "Health: " + green + "30" + magenta + "/30 "},
      {7, 30, 4, red + hs + "7" + magenta},
      {7, 30, has::promptNone, ""},
      {7, 30, has::promptBrief, ""},
  };
  for (const Case& c : cases) {
    // With 0 points per tick and no AutoUpdate the values stay exactly as the table gives them.
    auto health = NewHealth(c.current, c.maximum, 0, std::chrono::seconds(10));
    EXPECT_EQ(health->Prompt(c.style), c.want) << c.current << "/" << c.maximum << " " << c.style;
  }
  for (has::PromptStyle style : {0, 1, 2, 3}) EXPECT_EQ(Health::Absent().Prompt(style), "");
}

TEST(HealthTest, AbsentHealthIsNeutral) {
  // The Thing is a temporary and is gone after this statement. The reference stays usable because
  // a Thing without health yields the shared absent object.
  has::Health& health = FindHealth(*Thing::New());
  EXPECT_FALSE(health.Found());
  health.Adjust(5);
  health.AutoUpdate(true);
  EXPECT_EQ(health.State().current, 0);
  EXPECT_EQ(health.State().maximum, 0);
  EXPECT_EQ(health.Marshal().name, "");
  EXPECT_EQ(health.Copy().get(), &Health::Absent());
}

TEST(HealthTest, FieldReadAndWritten) {
  // Registration has to come before the first Unmarshal, so that the HEALTH field finds its
  // reader.
  RegisterBodyKinds();
  // Keys are accepted in either case and in short forms, and a missing key reads as zero. The
  // saved form has the full keys in alphabetical order and upper case durations, so 1m30s comes
  // out as 1M30S.
  struct Case {
    const char* field;
    const char* saved;
  } cases[] = {
      {"CUR→12 MAX→30", "CURRENT→12 FREQUENCY→0S MAXIMUM→30 REGENERATES→0"},
      {"current→12 maximum→30 regenerates→3 frequency→1m30s",
       "CURRENT→12 FREQUENCY→1M30S MAXIMUM→30 REGENERATES→3"},
      {"REGENS→2 FREQ→10s CUR→30 MAX→30", "CURRENT→30 FREQUENCY→10S MAXIMUM→30 REGENERATES→2"},
      {"", "CURRENT→0 FREQUENCY→0S MAXIMUM→0 REGENERATES→0"},
  };
  for (const Case& c : cases) {
    ThingPtr thing = Thing::New();
    thing->Unmarshal(-1, recordjar::Record{{"HEALTH", c.field}});
    ASSERT_EQ(thing->FindAttrs<has::Health>().size(), 1u) << c.field;
    EXPECT_EQ(healthField(*thing), c.saved) << c.field;

    // What is written reads back as itself.
    ThingPtr again = Thing::New();
    // Saving is stable: a second round of reading and writing changes nothing, so repeated saves
    // do not drift.
    again->Unmarshal(-1, recordjar::Record{{"HEALTH", c.saved}});
    EXPECT_EQ(healthField(*again), c.saved);
  }

  ThingPtr thing = Thing::New();
  thing->Unmarshal(-1, recordjar::Record{{"HEALTH", "CUR→12 MAX→30"}});
  const has::Health::Points points = FindHealth(*thing).State();
  EXPECT_EQ(points.current, 12);
  EXPECT_EQ(points.maximum, 30);

  // Without arguments the defaults are 30 of 30 with 2 points every 10 seconds, unlike a field
  // that is read with keys left out.
  EXPECT_EQ(healthField(*Thing::New({NewHealth()})),
            "CURRENT→30 FREQUENCY→10S MAXIMUM→30 REGENERATES→2");
}

TEST(HealthTest, UnknownKeysAreLoggedAndIgnored) {
  // The capture is set up before the record is read, because the message is logged during
  // Unmarshal.
  LogCapture log;
  ThingPtr thing = Thing::New();
  thing->Unmarshal(-1, recordjar::Record{{"HEALTH", "CUR→5 HP→9 MAX→8"}});
  EXPECT_LOG(log, "Health.unmarshal unknown attribute: \"HP\": \"9\"");
  // The unknown key costs nothing else: the keys before and after it still take effect.
  EXPECT_EQ(healthField(*thing), "CURRENT→5 FREQUENCY→0S MAXIMUM→8 REGENERATES→0");
}

TEST(HealthTest, CopyStartsIdle) {
  FakeClock clock;
  auto health = NewHealth(10, 30, 2, std::chrono::seconds(10), clock.clock());
  health->AutoUpdate(true);
  health->State();
  auto copy = std::dynamic_pointer_cast<Health>(health->Copy());
  ASSERT_NE(copy, nullptr);
  clock.Set(T + 100);
  // The source has had ten ticks by T+100 and is full again, while the copy, which did not take
  // over the enabled state, still has 10.
  EXPECT_EQ(copy->State().current, 10);
  EXPECT_GT(health->State().current, 10);
  EXPECT_EQ(copy->Marshal().value, NewHealth(10, 30, 2, std::chrono::seconds(10))->Marshal().value);
  // The copy reads the same clock once enabled.
  copy->AutoUpdate(true);
  // This look at T+100 starts the copy's own grid, so its first points are due at T+110.
  copy->State();
  clock.Set(T + 110);
  EXPECT_EQ(copy->State().current, 12);
}

class NullWriter final : public has::Writer {
 public:
  has::WriteResult Write(std::string_view bytes) override { return {bytes.size(), {}}; }
};

// The same numbers print with a plus sign on an item and without one on a player, so the dump
// depends on the other attributes of the Thing that holds the health. Both need a parent before
// they are dumped.
TEST(HealthTest, DumpSignsNumbersExceptOnPlayers) {
  const std::string ptr = "0x[0-9a-f]+";
  auto health = NewHealth();
  ThingPtr item = Thing::New({health});
  text::tree::Tree tree;
  EXPECT_THAT(health->Dump(tree.Branch())->text(),
              MatchesRegex(ptr + " attr::Health - current: \\+30, maximum: \\+30, regens: \\+2, "
                                 "frequency: \\+10, autoUpdate: false"));

  const auto writer = std::make_shared<NullWriter>();
  // The constructor keeps -3 as given. Nothing adjusts the health before the dump, so the negative
  // number is still there to be printed.
  auto playerHealth = NewHealth(-3, 30, 2, std::chrono::seconds(10));
  playerHealth->AutoUpdate(true);
  ThingPtr player = Thing::New({NewPlayer(writer), playerHealth});
  EXPECT_THAT(playerHealth->Dump(tree.Branch())->text(),
              MatchesRegex(ptr + " attr::Health - current: -3, maximum: 30, regens: 2, "
                                 "frequency: 10, autoUpdate: true"));
  // Dumped as part of its Thing, too.
  text::tree::Tree whole;
  player->Dump(whole.Branch());
  EXPECT_THAT(whole.Render(), HasSubstr("current: -3, maximum: 30,"));
}

}  // namespace
}  // namespace attr
