// The shipped world walked end to end: from the village green through every zone, each step
// through the command engine, checking that each move arrives where the map says.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "harness/world.h"
#include "support/log_capture.h"
#include "zones/world.h"

namespace zones {
namespace {

struct step {
  std::string_view direction;
  std::string_view arrive;  // the title LOOK shows on arrival
};

// The shipped world with one player in it, at `zone`:`location`.
class ShippedWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    attr::RegisterKinds();
    cmd::handlers::Register();
    world = LoadFrom(BRENMOR_SHIPPED_DATA);
    ASSERT_EQ(world->zones.size(), 4u);
  }
  void TearDown() override {
    if (walker != nullptr) walker->Free();
    world.reset();
  }

  void enter(std::string_view zone, std::string_view location) {
    walker =
        attr::Thing::New({attr::NewName("Wren"), attr::NewPlayer(writer), attr::NewInventory()});
    has::Inventory& here = attr::FindInventory(*world->Location(zone, location));
    {
      const attr::HeldLocks lock(here);
      here.Add(walker);
      here.Enable(walker);
    }
    writer->Take();
  }

  const testing_support::LogCapture quiet;
  std::unique_ptr<World> world;
  const std::shared_ptr<harness::CaptureWriter> writer = std::make_shared<harness::CaptureWriter>();
  attr::ThingPtr walker;
};

TEST_F(ShippedWorldTest, CreaturesStartWithTheirEquipment) {
  enter("HOLLIN", "SMITHY");
  cmd::Parse(walker, "examine gwil");
  EXPECT_THAT(writer->Take(), ::testing::HasSubstr("They are wearing a scorched leather apron. "
                                                   "They are wielding a smith's hammer."));
  walker->Free();
  enter("HOLLIN", "COMMON_ROOM");
  cmd::Parse(walker, "examine dorran");
  EXPECT_THAT(writer->Take(), ::testing::HasSubstr("They are holding a pewter tankard."));
}

TEST_F(ShippedWorldTest, ARouteThroughEveryZone) {
  enter("HOLLIN", "GREEN");

  const std::vector<step> route{
      {"s", "Well Lane"},
      {"s", "The ford"},
      {"e", "The end of the causeway"},  // into the marsh
      {"e", "On the causeway"},
      {"e", "The stilt landing"},
      {"w", "On the causeway"},
      {"w", "The end of the causeway"},
      {"w", "The ford"},  // back to the village
      {"n", "Well Lane"},
      {"n", "Hollin Green"},
      {"n", "The north road"},
      {"n", "The edge of Ashgrove Wood"},  // into the wood
      {"n", "A path under the beeches"},
      {"n", "The burners' clearing"},
      {"n", "Beneath the old oak"},
      {"n", "The foot of the ridge"},
      {"u", "The scree slope"},  // up onto the crag
      {"u", "The crag path"},
      {"n", "The high meadow"},
      {"e", "Before the Harrow"},
      {"e", "Inside the Harrow"},  // through the gate, open at rest
      {"u", "On the tower stair"},
      {"u", "The top of the Harrow"},
  };
  for (const step& s : route) {
    cmd::Parse(walker, s.direction);
    EXPECT_THAT(writer->Take(),
                ::testing::StartsWith("\033[36m" + std::string(s.arrive) + "\033[0m\n"))
        << "going " << s.direction << " to " << s.arrive;
  }
}

}  // namespace
}  // namespace zones
