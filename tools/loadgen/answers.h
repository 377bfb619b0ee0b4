#pragma once
// How loadgen tells the answers to a player's commands from everything else the server sends
// the player.
//
// Every measured command carries a token that only its own answer holds: the connection's tag
// (tagStart, then letters that name the run and the connection) followed by the command's
// number in decimal, such as ZQKDMWPAAAAAB17. A command of the mix that holds "%t" is sent
// with the token in its place, and its answer must repeat it ("say %t" is answered "You say:
// ZQ...17"). Any other command is sent with a marker line after it, in the same write, whose
// answer names the token: by default "examine %t", answered "You see no 'ZQ...17' to
// examine.", which the server tells nobody else. The server runs a connection's lines in
// order, so the delivery with the token is the last of its command, and its prompt ends the
// round trip.
//
// A delivery (what comes up to a prompt end) without a token is the answer of a marked
// command, or unsolicited: what others do in a location that is not crowded, the world's
// events. Of the deliveries without a token that come before a token, as many as that command
// brings count as its own (one for a marked command, none for one that carries its token);
// the rest count as unsolicited, and so does every delivery that comes while no command is
// awaited, or that holds a token of no command awaited. The server answers each command with
// one delivery, so the counts are exact for it.
//
// Thread-safety: none; each connection has its own.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scanner.h"

namespace loadgen {

// Where a command of the mix, or the marker, takes the token (options.h has the default
// marker).
inline constexpr std::string_view tokenPlace = "%t";
inline constexpr std::string_view lineEnd = "\r\n";

// The tag of connection `connection` of run `run` (any number: it is reduced): tagStart, 'Q',
// six letters for the run and five for the connection, from A to Y, so that tagStart comes
// only first and a tag is never another's beginning. Connections below 25^5 have tags of their
// own.
inline std::string MakeTag(std::uint64_t run, std::uint64_t connection) {
  std::string tag{tagStart, 'Q'};
  const auto letters = [&tag](std::uint64_t value, int width) {
    const std::size_t from = tag.size();
    for (int i = 0; i < width; ++i, value /= 25) tag.push_back(static_cast<char>('A' + value % 25));
    std::reverse(tag.begin() + static_cast<std::ptrdiff_t>(from), tag.end());
  };
  letters(run, 6);
  letters(connection, 5);
  return tag;
}

// One command of the mix as it is sent: the bytes before the token and after it, line ends
// included.
struct Command {
  std::string before;
  std::string after;
  // The deliveries without the token that its answer brings before the one with it.
  std::uint32_t plain = 0;

  // The bytes to send for command `number` of the connection with `tag`, into `out`.
  void Line(std::string_view tag, std::uint64_t number, std::string& out) const {
    out.assign(before);
    out.append(tag);
    out.append(std::to_string(number));
    out.append(after);
  }
};

// `command` as it is sent: with the token in place of its first "%t", or, when it has none,
// followed by `marker` (which has one) with the token in place.
inline Command Compile(std::string_view command, std::string_view marker) {
  Command out;
  std::string_view carrier = command;
  if (command.find(tokenPlace) == std::string_view::npos) {
    out.before.assign(command).append(lineEnd);
    out.plain = 1;
    carrier = marker;
  }
  const std::size_t at = carrier.find(tokenPlace);
  out.before.append(carrier.substr(0, at));
  if (at != std::string_view::npos) out.after.assign(carrier.substr(at + tokenPlace.size()));
  out.after.append(lineEnd);
  return out;
}

// The commands of one connection that await their answers, and what each delivery is.
class Answers {
 public:
  // Commands awaited at once; one more must wait until the oldest is answered.
  static constexpr std::uint64_t capacity = 64;

  struct Outcome {
    bool answered = false;
    std::int64_t sentAt = 0;         // of the command answered
    std::uint64_t unsolicited = 0;   // deliveries now known to answer no command
    std::uint64_t withoutToken = 0;  // older commands now known to be answered without it
  };

  bool Full() const { return head_ - tail_ == capacity; }
  bool Waiting() const { return head_ != tail_; }
  // When the oldest command awaited was sent; 0 when none is.
  std::int64_t OldestSent() const { return Waiting() ? slot(tail_).sentAt : 0; }

  // A command about to go at `at` whose answer brings `plain` deliveries before the one with
  // its token: answers the number the token carries. The caller checks Full first.
  std::uint64_t Send(std::int64_t at, std::uint32_t plain) {
    slot(head_) = {at, plain};
    return head_++;
  }

  // The last byte of command `number` went at `at`: its round trip counts from then, unless
  // it has been answered already.
  void Sent(std::uint64_t number, std::int64_t at) {
    if (number >= tail_ && number < head_) slot(number).sentAt = at;
  }

  // What delivery `d` was. The server answers in order, so a token answers its command and
  // tells that every older one awaited was answered without its token.
  Outcome Receive(const Delivery& d) {
    Outcome out;
    if (d.tokened && d.number >= tail_ && d.number < head_) {
      std::uint64_t own = 0;
      for (; tail_ < d.number; ++tail_) {
        own += slot(tail_).plain + 1;
        ++out.withoutToken;
      }
      own += slot(tail_).plain;
      out.answered = true;
      out.sentAt = slot(tail_).sentAt;
      ++tail_;
      out.unsolicited = plainSeen_ > own ? plainSeen_ - own : 0;
      plainSeen_ = 0;
      return out;
    }
    if (!d.tokened && Waiting()) {
      ++plainSeen_;
      return out;
    }
    out.unsolicited = 1;
    return out;
  }

 private:
  struct Slot {
    std::int64_t sentAt = 0;
    std::uint32_t plain = 0;
  };

  Slot& slot(std::uint64_t number) { return slots_[number % capacity]; }
  const Slot& slot(std::uint64_t number) const { return slots_[number % capacity]; }

  std::array<Slot, capacity> slots_{};
  // Commands numbered from tail_ up to head_ are awaited.
  std::uint64_t head_ = 0;
  std::uint64_t tail_ = 0;
  // Deliveries without a token since the last token, while commands were awaited.
  std::uint64_t plainSeen_ = 0;
};

}  // namespace loadgen
