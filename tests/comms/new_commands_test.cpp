// HELP, EXITS and EQUIPMENT as a player meets them: a real server on a TCP port, the shipped
// help topics, a small world of its own, and the exact lines that arrive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "attr/direction.h"
#include "attr/door.h"
#include "attr/kinds.h"
#include "attr/wearable.h"
#include "attr/wieldable.h"
#include "comms/fixture.h"
#include "config/config.h"
#include "help/topics.h"

namespace comms {
namespace {

using namespace fixture;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view cyan = "\033[36m";

// The green, with the burners' clearing to the north and a reed hut behind a closed reed door
// to the east; a sword and a cloak lie on the grass. The shipped help is the help.
class NewCommandsTest : public ServerTest {
 protected:
  NewCommandsTest() {
    attr::RegisterKinds();
    world.Link(green, attr::North, clearing);
    world.Link(green, attr::East, hut);
    door->Add(attr::NewDoor(attr::East, false, {}, {}));
    sword->Add(attr::NewWieldable({"HAND"}));
    cloak->Add(attr::NewWearable({"BACK"}));
    std::filesystem::copy(std::filesystem::path(BRENMOR_SHIPPED_DATA) / "help",
                          dir.Path() / "help");
    help::Load();
    Start();
  }
  ~NewCommandsTest() override {
    server.reset();
    // Later tests of this program have no help.
    config::Server.DataDir = (dir.Path() / "none").string();
    help::Load();
  }

  attr::ThingPtr clearing = world.Location("The burners' clearing", "Charcoal smoke.");
  attr::ThingPtr hut = world.Location("the reed hut", "Reeds.");
  attr::ThingPtr door = world.Item("a reed door", green, {"DOOR"});
  attr::ThingPtr sword = world.Item("a short sword", green, {"SWORD"});
  attr::ThingPtr cloak = world.Item("a grey cloak", green, {"CLOAK"});
};

TEST_F(NewCommandsTest, HelpWithNoWordOneMatchSeveralAndNone) {
  const auto bob = Enter("Bob");
  const std::string all = bob->Say("help");
  EXPECT_THAT(all, HasSubstr("Type HELP and a topic, or a command, to read about it:\r\n"));
  for (const std::string_view topic : {"START", "MOVEMENT", "EXITS", "EQUIPMENT", "HELP"}) {
    EXPECT_THAT(all, HasSubstr(topic));
  }

  // N is the movement topic's own word, though NE, NEWBIE and NORTH begin with it too.
  const std::string n = bob->Say("help n");
  EXPECT_THAT(n, HasSubstr(std::string(cyan) + "MOVEMENT\033[0m\r\n"));
  EXPECT_THAT(n, HasSubstr("To walk, type the direction:"));
  EXPECT_THAT(n, HasSubstr("\r\n  NORTH\r\n"));
  EXPECT_THAT(bob->Say("help eq"), HasSubstr(std::string(cyan) + "EQUIPMENT\033[0m\r\n"));
  EXPECT_THAT(bob->Say("HELP ST"), HasSubstr(std::string(cyan) + "START\033[0m\r\n"));

  EXPECT_THAT(bob->Say("help wh"),
              HasSubstr("\033[33mMore than one topic matches 'WH': WHICH, WHISPER and WHO.\r\n"));
  EXPECT_THAT(bob->Say("help xyzzy"),
              HasSubstr("\033[31mThere is no help on 'XYZZY'. Type HELP to see the topics.\r\n"));
}

TEST_F(NewCommandsTest, ExitsNameTheClosedDoorUntilItIsOpen) {
  const auto bob = Enter("Bob");
  EXPECT_THAT(bob->Say("exits"), HasSubstr(std::string(cyan) + "north - The burners' clearing\r\n" +
                                           std::string(cyan) + "east - a reed door (closed)\r\n"));
  EXPECT_THAT(bob->Say("open door"), Not(HasSubstr("\033[31m")));
  EXPECT_THAT(bob->Say("exits"), HasSubstr(std::string(cyan) + "north - The burners' clearing\r\n" +
                                           std::string(cyan) + "east - The reed hut\r\n"));
  bob->Say("n");
  EXPECT_THAT(bob->Say("exits"), HasSubstr(std::string(cyan) + "south - The village green\r\n"));
}

TEST_F(NewCommandsTest, EquipmentReadsTheSameAfterQuittingAndLoggingIn) {
  auto bob = Enter("Bob");
  EXPECT_THAT(bob->Say("eq"), HasSubstr("\033[33mYou are not using anything.\r\n"));
  for (const std::string_view line : {"get sword cloak", "wear cloak", "wield sword"}) {
    EXPECT_THAT(bob->Say(line), Not(HasSubstr("\033[31m"))) << line;
  }
  const std::string using_ =
      "You are using:\r\n  hand - wielding a short sword\r\n  back - wearing a grey cloak\r\n";
  EXPECT_THAT(bob->Say("equipment"), HasSubstr(using_));

  // Saved on the way out, read back from the player file on the way in.
  EXPECT_TRUE(bob->Ask("quit", "Select an option:"));
  bob->Send("0\n");
  EXPECT_TRUE(bob->ReadToEnd());
  bob = Connect();
  bob->Say("account of Bob");
  EXPECT_THAT(bob->Say("password of Bob"), HasSubstr("Welcome back Bob!"));
  EXPECT_THAT(bob->Say("1"), HasSubstr("The village green"));
  EXPECT_THAT(bob->Say("EQ"), HasSubstr(using_));
}

}  // namespace
}  // namespace comms
