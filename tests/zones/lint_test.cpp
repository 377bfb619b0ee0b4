// zonecheck --lint's findings on a small world with one mistake of each kind, and on the
// shipped world.

#include "zones/lint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace zones {
namespace {

std::vector<std::string> texts(const std::vector<LintFinding>& found) {
  std::vector<std::string> out;
  for (const LintFinding& f : found) out.push_back(LintText(f));
  return out;
}

TEST(LintTest, FindsWhatLoadsButIsProbablyAMistake) {
  const testing_support::LogCapture log;
  EXPECT_THAT(
      texts(Lint(BRENMOR_TEST_DATA "/lint")),
      ::testing::ElementsAre(
          "alpha.kvz [Record 3] CELLAR: the exit down leads to PIT (beta.kvz), which has no exit "
          "back: a one-way passage\n"
          "  fix: give PIT (beta.kvz) the field ZONELINKS U→ALPHA:CELLAR, unless the way is meant "
          "to be one-way\n",
          "alpha.kvz [Record 4] ATTIC: no exit leads here and it is no start location: nobody can "
          "reach it\n"
          "  fix: give a location an exit to ATTIC, or make it a start location with the field "
          "START\n",
          "alpha.kvz [Record 4] ATTIC: the exit down leads to TOWER, which has no exit back: a "
          "one-way passage\n"
          "  fix: give TOWER the field EXITS U→ATTIC, unless the way is meant to be one-way\n",
          "alpha.kvz [Record 6] GATE: the door placed in HALL blocks the exit north to TOWER, "
          "which has no exit south back to HALL: its other side there blocks nothing\n"
          "  fix: give TOWER the field EXITS S→HALL, or place the door on an exit that leads "
          "straight back\n",
          "alpha.kvz [Record 7] BOX: the template is never placed: no location, nor anything "
          "placed, holds it\n"
          "  fix: name it in a location's INVENTORY, or give it a LOCATION; or remove it\n",
          "alpha.kvz [Record 8] COIN: the template is never placed: no location, nor anything "
          "placed, holds it\n"
          "  fix: name it in a location's INVENTORY, or give it a LOCATION; or remove it\n",
          "alpha.kvz [Record 10] CHEST: START on a record without EXITS: it is no location, so "
          "nobody starts here\n"
          "  fix: give it the field EXITS (empty is enough) to make it a location, or remove "
          "START\n",
          "beta.kvz [Record 3] HATCH: the door placed in LEDGE blocks the exit north to NOOK, "
          "which has no exit south back to LEDGE: its other side there blocks the way south to "
          "PIT\n"
          "  fix: give NOOK the field EXITS S→LEDGE, or place the door on an exit that leads "
          "straight back\n"));
  // The lint never writes to the log: the loader's lines stay as they are.
  EXPECT_TRUE(log.Messages().empty());
}

// One-way passages may be meant; nothing else may be left in the shipped world.
TEST(LintTest, ShippedWorldHasNothingButOneWayPassages) {
  for (const LintFinding& f : Lint(BRENMOR_SHIPPED_DATA)) {
    EXPECT_THAT(f.problem, ::testing::EndsWith("a one-way passage")) << LintText(f);
  }
}

// A zone of templates alone is left out by the loader, and so by the lint: it is told once.
TEST(LintTest, AZoneWithoutLocationsIsLeftOut) {
  const testing_support::TempDir dir;
  dir.Write("zones/a.kvz", "%%\nref: LAMP\nname: a lamp\n\nA lamp.\n");
  dir.Write("zones/b.kvz",
            "%%\nref: L1\nname: Here\nexits: E→L2\nstart:\n\nHere.\n"
            "%%\nref: L2\nname: There\nexits: W→L1\n\nThere.\n");
  EXPECT_THAT(texts(Lint(dir.Path())),
              ::testing::ElementsAre(::testing::HasSubstr(
                  "a.kvz [Record 0] LAMP: the zone has no location, so it is left out")));
}

TEST(LintTest, NoZonesNoFindings) {
  EXPECT_TRUE(Lint(BRENMOR_TEST_DATA "/no-such-directory").empty());
}

}  // namespace
}  // namespace zones
