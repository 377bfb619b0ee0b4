// /colour on|off (also /color): answered wherever the player is, the front end or the game.
#include <string>

#include "attr/player.h"
#include "frontend/frontend.h"
#include "message/buffer.h"
#include "text/unicode.h"

namespace frontend {
namespace {

// What `line` asks for: on, off, or nothing when it is not /colour; `usage` when it is but
// says neither.
struct colourAsk {
  bool is = false;
  std::optional<bool> on;
};

colourAsk parseColour(std::string_view line) {
  const std::size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  if (!text::EqualAsciiUpper(word, "/COLOUR") && !text::EqualAsciiUpper(word, "/COLOR")) {
    return {};
  }
  const std::string_view arg =
      space == std::string_view::npos ? std::string_view() : text::TrimSpace(line.substr(space));
  if (text::EqualAsciiUpper(arg, "ON")) return {true, true};
  if (text::EqualAsciiUpper(arg, "OFF")) return {true, false};
  return {true, std::nullopt};
}

}  // namespace

bool frontend::colourLine(std::string_view line) {
  const colourAsk ask = parseColour(line);
  if (!ask.is) return false;
  std::string answer = "Usage: /colour on|off";
  if (ask.on.has_value()) {
    colourChoice_ = ask.on;
    if (output_ != nullptr) output_->SetColour(*ask.on);
    answer = *ask.on ? "Colour is on." : "Colour is off.";
    if (player != nullptr) {
      // Saved with the player from now on.
      has::Player& p = attr::FindPlayer(*player);
      attr::Account record = p.AccountRecord();
      record.colour = ask.on;
      p.SetAccountRecord(record);
    }
  }
  if (buf_ != nullptr) {
    message::SendInfo(buf_.get(), answer);
    return true;
  }
  // In the game the player's own output takes it, prompt and all.
  message::BufferPtr told = message::AcquireBuffer();
  told->OmitLF(true);
  told->SendInfo(answer);
  if (player != nullptr) told->Deliver(attr::FindPlayer(*player));
  message::ReleaseBuffer(std::move(told));
  return true;
}

void frontend::ApplyColour(attr::Account& record) {
  if (colourChoice_.has_value()) {
    record.colour = colourChoice_;
  } else if (record.colour.has_value() && output_ != nullptr) {
    output_->SetColour(*record.colour);
  }
}

}  // namespace frontend
