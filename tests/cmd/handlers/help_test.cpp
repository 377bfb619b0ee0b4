// HELP through the engine over topics of the test's own, and the shipped help: a topic for
// every word COMMANDS lists, each with an example.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/command_fixture.h"
#include "cmd/handler.h"
#include "cmd/handlers/handlers.h"
#include "config/config.h"
#include "config/testing.h"
#include "harness/world.h"
#include "help/topics.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace cmd::handlers {
namespace {

using namespace command_fixture;
using harness::World;

constexpr std::string_view cyan = "\033[36m";

class HelpTest : public ::testing::Test {
 protected:
  HelpTest() {
    dir.Write("help/a.kvz",
              "Topic: MOVEMENT\nAliases: N NORTH S SOUTH\n\nWalk a way.\n\n  NORTH\n%%\n"
              "Topic: NEWS\n\nNothing [RED]new[RESET].\n%%\n"
              "Topic: NOTES\n\nNotes.\n");
    config::Server.DataDir = dir.Path().string();
    help::Load();
  }
  ~HelpTest() override {
    // The next test starts with no topics.
    config::Server.DataDir = (dir.Path() / "none").string();
    help::Load();
    config::ResetDefaults();
  }

  testing_support::LogCapture log;
  testing_support::TempDir dir;
  World world;
  attr::ThingPtr hall = world.Location("Hall");
  attr::ThingPtr alice = world.Player("Alice", hall, {"ALICE"});
  attr::ThingPtr bob = world.Player("Bob", hall, {"BOB"});
};

TEST_F(HelpTest, AloneItListsTheTopicsWithAWordOneTopicOrTheTopicsItCouldMean) {
  const auto row = [](std::initializer_list<std::string_view> words) {
    std::string line;
    for (const std::string_view w : words) {
      line += w;
      for (std::size_t n = w.size(); n < 10; ++n) line += "\u2420";
    }
    return line;
  };
  struct helpCase {
    std::string line;
    std::string actor;
    bool ok;
  };
  const std::vector<helpCase> cases{
      {"help",
       lines({yellow("Type HELP and a topic, or a command, to read about it:"),
              row({"MOVEMENT", "NEWS", "NOTES"})}),
       true},
      {"HELP the",
       lines({yellow("Type HELP and a topic, or a command, to read about it:"),
              row({"MOVEMENT", "NEWS", "NOTES"})}),
       true},
      // An alias that NEWS, NOTES and NORTH begin with finds its own topic only.
      {"help n", lines({std::string(cyan) + "MOVEMENT\033[0m", "Walk a way.\n\n  NORTH"}), true},
      {"help sout", lines({std::string(cyan) + "MOVEMENT\033[0m", "Walk a way.\n\n  NORTH"}), true},
      {"help NEW", lines({std::string(cyan) + "NEWS\033[0m", "Nothing \033[31mnew\033[0m."}), true},
      // Further words change nothing.
      {"help notes at once", lines({std::string(cyan) + "NOTES\033[0m", "Notes."}), true},
      {"help no", yellow("More than one topic matches 'NO': MOVEMENT and NOTES."), false},
      {"help xyzzy", red("There is no help on 'XYZZY'. Type HELP to see the topics."), false},
  };
  for (const helpCase& c : cases) {
    EXPECT_EQ(RunLine(alice, c.line).ok, c.ok) << c.line;
    EXPECT_EQ(world.Output(alice), toActor(c.actor)) << c.line;
    EXPECT_EQ(world.Output(bob), "") << c.line;
  }
}

TEST_F(HelpTest, WithoutTopicsThereIsNoHelp) {
  config::Server.DataDir = (dir.Path() / "none").string();
  help::Load();
  EXPECT_FALSE(RunLine(alice, "help").ok);
  EXPECT_EQ(world.Output(alice), toActor(yellow("There is no help to be had here.")));
  EXPECT_FALSE(RunLine(alice, "help get").ok);
  EXPECT_EQ(world.Output(alice),
            toActor(red("There is no help on 'GET'. Type HELP to see the topics.")));
}

// A new command without a topic fails here: every word COMMANDS lists finds exactly one
// topic of the shipped help, as its name or one of its aliases, and every topic shows an
// example on a line of its own.
TEST(ShippedHelpTest, EveryWordCommandsListsFindsItsOwnTopicWithAnExample) {
  testing_support::LogCapture log;
  Register();
  const help::Loaded shipped = help::LoadFrom(BRENMOR_SHIPPED_DATA);
  EXPECT_EQ(shipped.problems, 0u) << ::testing::PrintToString(log.Messages());
  std::size_t words = 0;
  for (const std::string& word : HandlerWords()) {
    if (word.empty() || word.starts_with('#') || word.starts_with('$')) continue;
    ++words;
    const std::vector<const help::Topic*> found = shipped.topics.Find(word);
    ASSERT_EQ(found.size(), 1u) << "HELP " << word;
    const help::Topic& topic = *found.front();
    EXPECT_TRUE(topic.name == word ||
                std::find(topic.aliases.begin(), topic.aliases.end(), word) != topic.aliases.end())
        << "HELP " << word << " finds " << topic.name << " only as the start of a word";
  }
  EXPECT_GE(words, 57u);
  for (const std::string& name : shipped.topics.Names()) {
    EXPECT_NE(shipped.topics.Find(name).front()->text.find("\n  "), std::string::npos)
        << name << " shows no example";
  }
  // The newcomers' topic, and the commands it names.
  const std::vector<const help::Topic*> start = shipped.topics.Find("START");
  ASSERT_EQ(start.size(), 1u);
  for (const std::string_view command : {"LOOK", "EXAMINE", "NORTH", "GET", "SAY", "QUIT"}) {
    EXPECT_NE(start.front()->text.find(command), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace cmd::handlers
