#pragma once
// The telnet side of a connection for MUD clients, over libtelnet: splits what arrives into
// data bytes and protocol, answers the client's negotiation, and keeps what was agreed: the
// client's terminal width (NAWS), whether prompts end with EOR rather than GA, and whether the
// server echoes (so the client hides what is typed). What the protocol wants sent gathers in
// an output buffer that the connection takes and sends in order with its other output.
//
// Thread-compatible: a Telnet belongs to its connection's read loop.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace comms {

class Telnet {
 public:
  // Widths the client may report are clamped to these.
  static constexpr int minColumns = 20;
  static constexpr int maxColumns = 250;

  explicit Telnet(int columns);
  ~Telnet();
  Telnet(const Telnet&) = delete;
  Telnet& operator=(const Telnet&) = delete;

  // Offers EOR and asks for the window size.
  void Start();
  // Parses `in`, writing the data bytes it holds to `data` (at least in.size() long) and
  // answering the client's requests; returns how many data bytes were written.
  std::size_t Receive(std::span<const char> in, std::span<char> data);
  // Asks the client to stop echoing what is typed (WILL ECHO) or to echo again (WONT ECHO,
  // then a line end, since the line typed in secret was never echoed).
  void HideInput(bool hidden);
  // What the protocol wants sent, in order; the buffer is empty afterwards.
  std::string TakeOutput();

  int Columns() const { return columns_; }
  // Whether the client agreed to EOR, so that prompts end with IAC EOR instead of IAC GA.
  bool Eor() const { return eor_; }
  // Why the connection must end (the client started compressing what it sends, or the
  // parser failed); empty while all is well.
  const std::string& Failure() const { return failure_; }

 private:
  struct freeTelnet {
    void operator()(telnet_t* t) const noexcept;
  };
  static void onEvent(telnet_t* t, telnet_event_t* ev, void* self);
  void event(const telnet_event_t& ev);

  std::unique_ptr<telnet_t, freeTelnet> telnet_;
  std::string output_;
  std::span<char> data_;  // where Receive puts data bytes, while it runs
  std::size_t dataUsed_ = 0;
  int columns_;
  bool eor_ = false;
  bool echoing_ = false;      // we said WILL ECHO: the client is to hide the input
  bool clientHides_ = false;  // the client's last word on it was DO ECHO
  std::string failure_;
};

// `bytes` with every IAC byte doubled, as data must be sent over telnet.
std::string EscapeIAC(std::string_view bytes);

}  // namespace comms
