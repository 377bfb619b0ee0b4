#pragma once
// The web client's wire: one JSON object per WebSocket text frame, built and read with
// nlohmann::json, never by hand.
//
// Server to page: {"text": "..."} (exactly the bytes a telnet client would get, ANSI
// included), {"echo": false|true} (telnet's WILL/WONT ECHO), {"prompt": true} (telnet's GA)
// and {"gmcp": package, "data": value}. Page to server: {"line": "..."} and {"columns": n}.
//
// Frames are queued as one line each (JSON escapes every control character, so a frame never
// holds a line feed); the web transport writes each line as one text frame.
//
// Internal to comms. Thread-safe: plain functions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace comms::web {

// The frame that carries `text` (which need not be UTF-8: bytes that are not become U+FFFD),
// with the prompt frame after it when `prompt`.
std::string TextFrames(std::string_view text, bool prompt);
// The frame that turns the page's echo on or off.
std::string EchoFrame(bool echo);
// The frame of out-of-band data, or nothing when `json` is not one JSON value.
std::string DataFrame(std::string_view package, std::string_view json);

// One message of the page, read.
struct Message {
  enum class Kind { line, columns, bad };
  Kind kind = Kind::bad;
  std::string line;   // for line: the text typed, without a line feed
  int columns = 0;    // for columns: the width the page has room for
  std::string error;  // for bad: why it was refused, for the close frame
};
// Reads one text frame's payload.
Message Read(std::string_view payload);

}  // namespace comms::web
