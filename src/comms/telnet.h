#pragma once
// The telnet side of a connection for MUD clients, over libtelnet: splits what arrives into
// data bytes and protocol, answers the client's negotiation, and keeps what was agreed: the
// client's terminal width (NAWS), whether prompts end with EOR rather than GA, and whether the
// server echoes (so the client hides what is typed). It asks the client's name and abilities
// (TTYPE, with the MTTS bit field in the third answer) and tells crawlers of MUD listings about
// the server (MSSP), once per connection. It may offer to compress what the server sends
// (MCCP2): it then marks where in its output compression starts and, if the client turns it
// off, where the stream ends; the connection's writer does the compressing. What the protocol
// wants sent gathers in an output buffer that the connection takes and sends in order with its
// other output.
//
// It offers GMCP and, once the client agrees, reads the packages the client supports; a
// malformed GMCP message is ignored and noted once per connection.
//
// Nothing a client sends makes it answer more than it asked: a refusal per request, one MSSP
// table per connection, at most three terminal-type questions.
//
// Thread-compatible: a Telnet belongs to its connection's read loop.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comms/gmcp.h"

struct telnet_t;
union telnet_event_t;

namespace comms {

// One variable of the server's status as MSSP sends it.
struct StatusVariable {
  std::string name;
  std::string value;
};
// What MSSP tells; called on the connection's thread when a client asks.
using StatusSource = std::function<std::vector<StatusVariable>()>;

// The bits of the MTTS field a client may report in its third terminal-type answer.
namespace mtts {
inline constexpr std::uint32_t ansi = 1;
inline constexpr std::uint32_t vt100 = 2;
inline constexpr std::uint32_t utf8 = 4;
inline constexpr std::uint32_t colors256 = 8;
inline constexpr std::uint32_t mouseTracking = 16;
inline constexpr std::uint32_t oscColorPalette = 32;
inline constexpr std::uint32_t screenReader = 64;
inline constexpr std::uint32_t proxy = 128;
inline constexpr std::uint32_t truecolor = 256;
inline constexpr std::uint32_t mnes = 512;
inline constexpr std::uint32_t mslp = 1024;
inline constexpr std::uint32_t ssl = 2048;
}  // namespace mtts

class Telnet {
 public:
  // Widths the client may report are clamped to these.
  static constexpr int minColumns = 20;
  static constexpr int maxColumns = 250;
  // The longest client name and terminal type kept; the rest is cut.
  static constexpr std::size_t maxTerminalName = 64;
  // How many times the terminal type is asked: the name, the terminal, the MTTS field.
  static constexpr int terminalRounds = 3;

  // Where in a TakeOutput compression starts (just after the IAC SB MCCP2 IAC SE that tells
  // the client) and where it ends (the client said DONT); npos where nothing changes.
  struct Compression {
    std::size_t from = std::string::npos;
    std::size_t until = std::string::npos;
  };

  // Without a status source MSSP is not offered; MCCP2 only when asked to.
  explicit Telnet(int columns, StatusSource status = {}, bool offerCompression = false);
  ~Telnet();
  Telnet(const Telnet&) = delete;
  Telnet& operator=(const Telnet&) = delete;

  // Offers EOR, GMCP (and MSSP, MCCP2), asks for the window size and the terminal type.
  void Start();
  // Parses `in`, writing the data bytes it holds to `data` (at least in.size() long) and
  // answering the client's requests; returns how many data bytes were written.
  std::size_t Receive(std::span<const char> in, std::span<char> data);
  // Asks the client to stop echoing what is typed (WILL ECHO) or to echo again (WONT ECHO,
  // then a line end, since the line typed in secret was never echoed).
  void HideInput(bool hidden);
  // What the protocol wants sent, in order; the buffer is empty afterwards. `marks`, when
  // given, receives where compression starts or ends within it.
  std::string TakeOutput(Compression* marks = nullptr);
  // What a connection negotiated, as a restart carries it to the next process.
  struct Agreed {
    int columns = 80;
    bool eor = false;
    bool echoing = false;
    std::string clientName;
    std::uint32_t abilities = 0;  // the MTTS bits
    bool mttsReported = false;
    bool gmcpOn = false;
    std::vector<std::string> gmcpModules;
  };
  // Carries on a connection another process negotiated (a restart): what was agreed, without
  // asking anything again.
  void Resume(const Agreed& agreed);
  // What was agreed so far.
  Agreed Agreement() const;
  // Whether we said WILL ECHO (the client hides what is typed).
  bool Echoing() const { return echoing_; }
  // Whether what the server sends is compressed from now on.
  bool Compressing() const { return compressing_; }

  int Columns() const { return columns_; }
  // Whether the client agreed to EOR, so that prompts end with IAC EOR instead of IAC GA.
  bool Eor() const { return eor_; }
  // The client's name (the first terminal-type answer) and terminal type (the second), in
  // printable ASCII; empty until the client says.
  const std::string& ClientName() const { return clientName_; }
  const std::string& TerminalType() const { return terminalType_; }
  // The MTTS bits the client reported (or the few its terminal type implies); 0 until known.
  std::uint32_t Abilities() const { return abilities_; }
  bool Ansi() const { return (abilities_ & mtts::ansi) != 0; }
  bool Utf8() const { return (abilities_ & mtts::utf8) != 0; }
  bool Colors256() const { return (abilities_ & mtts::colors256) != 0; }
  bool ScreenReader() const { return (abilities_ & mtts::screenReader) != 0; }
  // Whether the client reported an MTTS field, so that the abilities above are its own word.
  bool MttsReported() const { return mttsReported_; }
  // The GMCP packages (gmcp::charName, ...) the client takes: none until it agreed to GMCP
  // and said which it supports.
  std::uint32_t GmcpWants() const { return gmcpOn_ ? gmcp_.Wants() : 0; }
  // True once, the first time the client sent malformed GMCP.
  bool TakeGmcpComplaint() { return std::exchange(gmcpComplaint_, false); }
  // Why the connection must end (the client started compressing what it sends, sent a
  // subnegotiation longer than the parser holds, or the parser failed); empty while all is
  // well.
  const std::string& Failure() const { return failure_; }

 private:
  struct freeTelnet {
    void operator()(telnet_t* t) const noexcept;
  };
  static void onEvent(telnet_t* t, telnet_event_t* ev, void* self);
  void event(const telnet_event_t& ev);
  void terminalAnswer(std::string_view answer);
  void askTerminal();
  void sendStatus();
  void startCompression();

  std::unique_ptr<telnet_t, freeTelnet> telnet_;
  std::string output_;
  std::span<char> data_;  // where Receive puts data bytes, while it runs
  std::size_t dataUsed_ = 0;
  int columns_;
  bool eor_ = false;
  bool echoing_ = false;      // we said WILL ECHO: the client is to hide the input
  bool clientHides_ = false;  // the client's last word on it was DO ECHO
  StatusSource status_;
  bool statusSent_ = false;
  bool offerCompression_;
  bool compressionUsed_ = false;  // started once: a connection never starts a second stream
  bool compressing_ = false;
  Compression marks_;
  int terminalAsked_ = 0;     // SEND questions sent
  int terminalAnswered_ = 0;  // IS answers taken, never more than asked
  bool terminalDone_ = false;
  std::string lastAnswer_;
  std::string clientName_;
  std::string terminalType_;
  std::uint32_t abilities_ = 0;
  bool mttsReported_ = false;
  bool gmcpOn_ = false;
  GmcpState gmcp_;
  bool gmcpMalformed_ = false;  // noted already
  bool gmcpComplaint_ = false;  // noted, not yet taken
  std::string failure_;
};

// `bytes` with every IAC byte doubled, as data must be sent over telnet.
std::string EscapeIAC(std::string_view bytes);

}  // namespace comms
