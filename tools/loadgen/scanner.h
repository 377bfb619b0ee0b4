#pragma once
// Finds the ends of the server's prompts in what it sends, and skips telnet commands.
//
// Every answer of the server ends with a prompt: "\033[35m>" before the game,
// "\033[35mH:\033[32m30\033[35m>" (or the long style, "... \033[35m/30 >") in it. A prompt end
// is therefore a '>' that follows "\033[35m" with no line break and no other escape sequence
// in between. A telnet GA or EOR that follows other bytes ends a prompt as well, and one right
// after a '>' prompt is not counted twice. Every prompt end counts, not only one that ends a
// read, so that answers to commands sent back to back are told apart even when they arrive
// in one read. The state carries across reads: a prompt split between two reads is seen once.
//
// A delivery is what came up to a prompt end. Given a connection's tag, the scanner also
// tells for each delivery whether its text held a token (answers.h): the tag followed by
// decimal digits, the command's number. Tokens are looked for in the text only, so a telnet
// command inside one is skipped as everywhere else, and one split between reads is found.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace loadgen {

// Every tag begins with this letter, and holds it nowhere else: the scanner's fast path stops
// at it, and a failed partial match can only restart there.
inline constexpr char tagStart = 'Z';

// What one delivery held.
struct Delivery {
  bool tokened = false;      // the text held the tag followed by digits
  std::uint64_t number = 0;  // the digits of the first such token
};

class PromptScanner {
 public:
  PromptScanner() = default;
  // Also looks for tokens of `tag`, which begins with tagStart and holds it nowhere else.
  explicit PromptScanner(std::string tag) : tag_(std::move(tag)) {}

  // Scans `data` and returns how many prompts end in it. With `text`, the bytes that are not
  // telnet commands are appended to it.
  std::size_t Feed(std::span<const char> data, std::string* text = nullptr) {
    std::size_t prompts = 0;
    Scan(data, text, [&prompts](const Delivery&) { ++prompts; });
    return prompts;
  }

  // Scans `data` and calls `delivered(const Delivery&)` at every prompt end, in order. With
  // `text`, the bytes that are not telnet commands are appended to it.
  template <typename Delivered>
  void Scan(std::span<const char> data, std::string* text, Delivered&& delivered) {
    const char* at = data.data();
    const char* const end = at + data.size();
    while (at < end) {
      if (telnet_ == Telnet::none && escape_ == 0 && tagAt_ == 0) {
        // Plain text, nearly all of it: skip ahead to the next byte that matters.
        const char* plain = at;
        while (plain < end && !special[static_cast<unsigned char>(*plain)]) ++plain;
        if (plain != at) {
          if (text != nullptr) text->append(at, plain);
          pending_ = true;
          at = plain;
          if (at == end) break;
        }
      }
      const char ch = *at++;
      const auto byte = static_cast<unsigned char>(ch);
      switch (telnet_) {
        case Telnet::none:
          if (byte == iac) {
            telnet_ = Telnet::command;
            continue;
          }
          break;
        case Telnet::command:
          telnet_ = Telnet::none;
          if (byte == iac) break;  // IAC IAC: a literal 255
          if (byte >= will && byte <= dont) {
            telnet_ = Telnet::option;
          } else if (byte == sb) {
            telnet_ = Telnet::sub;
          } else if ((byte == ga || byte == eor) && pending_) {
            pending_ = false;
            magenta_ = false;
            delivered(endDelivery());
          }
          continue;
        case Telnet::option:
          telnet_ = Telnet::none;
          continue;
        case Telnet::sub:
          if (byte == iac) telnet_ = Telnet::subCommand;
          continue;
        case Telnet::subCommand:
          telnet_ = byte == se ? Telnet::none : Telnet::sub;
          continue;
      }
      if (text != nullptr) text->push_back(ch);
      pending_ = true;
      if (!tag_.empty()) token(ch);
      if (escape_ > 0) {
        if (ch == magenta[escape_]) {
          if (++escape_ == magenta.size()) {
            escape_ = 0;
            magenta_ = true;
          }
          continue;
        }
        escape_ = 0;
      }
      if (ch == '\033') {
        escape_ = 1;
        magenta_ = false;
      } else if (ch == '\n') {
        magenta_ = false;
      } else if (ch == '>' && magenta_) {
        magenta_ = false;
        pending_ = false;
        delivered(endDelivery());
      }
    }
  }

 private:
  static constexpr std::string_view magenta = "\033[35m";
  static constexpr unsigned char iac = 255;
  static constexpr unsigned char dont = 254;
  static constexpr unsigned char will = 251;
  static constexpr unsigned char sb = 250;
  static constexpr unsigned char ga = 249;
  static constexpr unsigned char se = 240;
  static constexpr unsigned char eor = 239;

  // Numbers of more digits than this are no command's.
  static constexpr int maxDigits = 18;

  enum class Telnet : std::uint8_t { none, command, option, sub, subCommand };

  // One byte of text, for the token search. Only the first token of a delivery counts.
  void token(char ch) {
    if (found_.tokened) return;
    if (tagAt_ == tag_.size()) {
      if (ch >= '0' && ch <= '9') {
        if (digits_ == maxDigits) {
          forget();
          return;
        }
        number_ = number_ * 10 + static_cast<std::uint64_t>(ch - '0');
        ++digits_;
        return;
      }
      closeToken();
    }
    if (ch == tag_[tagAt_]) {
      ++tagAt_;
      return;
    }
    tagAt_ = ch == tag_[0] ? 1 : 0;
  }

  // A token being read ends here: kept if it had digits.
  void closeToken() {
    if (tagAt_ == tag_.size() && digits_ > 0 && !found_.tokened) found_ = {true, number_};
    forget();
  }

  void forget() {
    tagAt_ = 0;
    digits_ = 0;
    number_ = 0;
  }

  Delivery endDelivery() {
    if (!tag_.empty()) closeToken();
    return std::exchange(found_, Delivery{});
  }

  // The bytes that can change the state outside telnet commands and escape sequences.
  static constexpr std::array<bool, 256> special = [] {
    std::array<bool, 256> table{};
    table[iac] = true;
    table['\033'] = true;
    table['\n'] = true;
    table['>'] = true;
    table[static_cast<unsigned char>(tagStart)] = true;
    return table;
  }();

  Telnet telnet_ = Telnet::none;
  // How many bytes of "\033[35m" have been matched.
  std::size_t escape_ = 0;
  // Inside "\033[35m"... with no line break or other escape since.
  bool magenta_ = false;
  // Bytes have arrived since the last prompt end.
  bool pending_ = false;

  // Constant after construction: empty when no tokens are looked for.
  std::string tag_;
  // How many bytes of the tag have been matched; all of them: digits are being read.
  std::size_t tagAt_ = 0;
  int digits_ = 0;
  std::uint64_t number_ = 0;
  // The delivery so far.
  Delivery found_;
};

}  // namespace loadgen
