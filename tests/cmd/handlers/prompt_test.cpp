// /PROMPT: shows the prompt style or sets it; the next delivery uses the new style.

#include "cmd/handlers/prompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "attr/player.h"
#include "cmd/handlers/player_fixture.h"

namespace cmd::handlers {
namespace {

using namespace fixture;

// Uses the shared hall for Bob's health of 30 out of 30. That health does not tick, so the numbers
// in the short and long prompts stay fixed.
class PromptTest : public PlayerFileTest {};

TEST_F(PromptTest, ShowsAndSetsTheStyle) {
  // One line typed, what Bob reads and the style stored afterwards. The rows depend on their
  // order, as each starts from the style left by the one before.
  struct step {
    std::string line;
    std::string read;
    has::PromptStyle style;
  };
  const std::string brief = std::string(harness::prompt);
  // The short form shows current health alone, the long form adds the maximum.
  const std::string shortPrompt = "\033[35mH:\033[32m30\033[35m>";
  const std::string longPrompt = "\033[35mHealth: \033[32m30\033[35m/30 >";
  // The answer that sets a style already ends in the new prompt. An unknown word keeps the old
  // style, so "loud" still ends in the short one, and "none" leaves a bare colour code.
  for (const step& s : {
           step{"/prompt", "\033[33mPrompt is currently set to brief.\n" + brief, has::promptBrief},
           step{"/prompt long", "\033[33mPrompt set to long.\n" + longPrompt, has::promptLong},
           step{"/prompt", "\033[33mPrompt is currently set to long.\n" + longPrompt,
                has::promptLong},
           step{"/PROMPT Short", "\033[33mPrompt set to short.\n" + shortPrompt, has::promptShort},
           step{"/prompt loud", "\033[33mInvalid prompt given.\n" + shortPrompt, has::promptShort},
           step{"/prompt none", "\033[33mPrompt set to none.\n\033[35m", has::promptNone},
           step{"/prompt", "\033[33mPrompt is currently set to none.\n\033[35m", has::promptNone},
           step{"/prompt brief", "\033[33mPrompt set to brief.\n" + brief, has::promptBrief},
       }) {
    World::Parse(bob, s.line);
    EXPECT_EQ(world.Output(bob), s.read) << s.line;
    EXPECT_EQ(attr::FindPlayer(*bob).CurrentPromptStyle(), s.style) << s.line;
  }
  // A style no name stands for, as a hand-set value may be.
  attr::FindPlayer(*bob).SetPromptStyle(7);
  World::Parse(bob, "/prompt");
  // Checks just the beginning, leaving open which prompt follows a style without a name.
  EXPECT_THAT(world.Output(bob), ::testing::StartsWith("\033[33mPrompt is currently unknown.\n"));
  EXPECT_EQ(world.Output(alice), "");
}

}  // namespace
}  // namespace cmd::handlers
