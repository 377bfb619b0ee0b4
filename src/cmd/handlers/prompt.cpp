/*
 * Without words the handler reports the player's current style; with one it looks the word up in a
 * table of names and stores its position there as the style. The order of the table is therefore
 * the numbering of has::PromptStyle, and both branches rely on it.
 */
#include "cmd/handlers/prompt.h"

#include <array>
#include <string_view>

#include "attr/player.h"
#include "cmd/state.h"
#include "message/buffer.h"
#include "text/unicode.h"

namespace cmd::handlers {
namespace {

// The styles by number, as players name them.
constexpr std::array<std::string_view, 4> styleNames = {"none", "brief", "short", "long"};

}  // namespace

void prompt::process(state& s) {
  message::Buffer* out = s.msg.Actor.get();
  has::Player& player = attr::FindPlayer(*s.actor);
  s.ok = true;
  if (s.words.empty()) {
    const has::PromptStyle style = player.CurrentPromptStyle();
    // A style outside 0 to 3 has no name here, and indexing the table with it would read past the
    // end.
    if (style < 0 || static_cast<std::size_t>(style) >= styleNames.size()) {
      message::SendInfo(out, "Prompt is currently unknown.");
      return;
    }
    message::SendInfo(out, "Prompt is currently set to ", styleNames[style], ".");
    return;
  }
  const std::string& word = s.words.front();
  for (std::size_t style = 0; style < styleNames.size(); ++style) {
    if (!text::EqualAsciiUpper(word, styleNames[style])) continue;
    player.SetPromptStyle(static_cast<has::PromptStyle>(style));
    message::SendInfo(out, "Prompt set to ", styleNames[style], ".");
    return;
  }
  message::SendInfo(out, "Invalid prompt given.");
}

}  // namespace cmd::handlers
