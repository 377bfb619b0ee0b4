#include "comms/telnet.h"

#include <libtelnet.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

namespace comms {
namespace {

// libtelnet parses only (proxy mode): the negotiation is ours, since the library's RFC 1143
// state waits for answers some clients never send (TinTin++ skips the DONT ECHO that answers a
// WONT ECHO), and would then keep the next password prompt from hiding the input. Ours never
// waits: we say what we want when we want it, answer every request to turn something on that
// we do not offer with a refusal, and answer no refusal, so no exchange can loop.
const telnet_telopt_t noOptions[] = {{-1, 0, 0}};

// What a client's terminal-type answer says, as printable ASCII: it is logged and may be shown.
std::string printable(std::string_view answer) {
  std::string out;
  for (const char c : answer) {
    if (out.size() == Telnet::maxTerminalName) break;
    if (c >= 0x20 && c < 0x7F) out += c;
  }
  return out;
}

// The abilities a terminal type implies, for a client that reports no MTTS field.
std::uint32_t impliedAbilities(std::string_view terminal) {
  std::string upper(terminal);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::uint32_t bits = 0;
  for (const std::string_view ansi : {"ANSI", "VT100", "XTERM"}) {
    if (upper.starts_with(ansi)) bits |= mtts::ansi;
  }
  if (upper.find("256COLOR") != std::string::npos) bits |= mtts::ansi | mtts::colors256;
  if (upper.find("TRUECOLOR") != std::string::npos) {
    bits |= mtts::ansi | mtts::colors256 | mtts::truecolor;
  }
  return bits;
}

// The bit field of an answer "MTTS <n>", or nothing.
std::optional<std::uint32_t> mttsField(std::string_view answer) {
  constexpr std::string_view prefix = "MTTS ";
  if (!answer.starts_with(prefix)) return std::nullopt;
  answer.remove_prefix(prefix.size());
  std::uint32_t n = 0;
  const auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), n);
  if (ec != std::errc() || end != answer.data() + answer.size()) return std::nullopt;
  return n;
}

// MSSP's variable and value marks, and the IAC that would end the subnegotiation, cannot be
// part of a name or value; nor can other control bytes, which no listing shows.
void appendStatusText(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != TELNET_IAC) out += c;
  }
}

}  // namespace

void Telnet::freeTelnet::operator()(telnet_t* t) const noexcept {
  telnet_free(t);
}

Telnet::Telnet(int columns, StatusSource status, bool offerCompression)
    : columns_(columns), status_(std::move(status)), offerCompression_(offerCompression) {
  telnet_.reset(telnet_init(noOptions, &Telnet::onEvent, TELNET_FLAG_PROXY, this));
  if (telnet_ == nullptr) failure_ = "telnet: out of memory";
}

Telnet::~Telnet() = default;

void Telnet::Start() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_EOR);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_TTYPE);
  if (status_) telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_MSSP);
  if (offerCompression_) telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_COMPRESS2);
  telnet_negotiate(telnet_.get(), TELNET_WILL, telnetGmcp);
}

std::size_t Telnet::Receive(std::span<const char> in, std::span<char> data) {
  if (telnet_ == nullptr || !failure_.empty()) return 0;
  data_ = data;
  dataUsed_ = 0;
  telnet_recv(telnet_.get(), in.data(), in.size());
  data_ = {};
  return dataUsed_;
}

void Telnet::HideInput(bool hidden) {
  if (telnet_ == nullptr || hidden == echoing_) return;
  echoing_ = hidden;
  telnet_negotiate(telnet_.get(), hidden ? TELNET_WILL : TELNET_WONT, TELNET_TELOPT_ECHO);
  // A client that hid the line did not echo its line end either. Whether it hides is what
  // it last said: not every client answers every WILL and WONT.
  if (!hidden && clientHides_) output_.append("\r\n");
}

void Telnet::Resume(const Agreed& agreed) {
  columns_ = std::clamp(agreed.columns, minColumns, maxColumns);
  eor_ = agreed.eor;
  echoing_ = agreed.echoing;
  clientHides_ = agreed.echoing;
  terminalDone_ = true;
  clientName_.assign(std::string_view(agreed.clientName).substr(0, maxTerminalName));
  abilities_ = agreed.abilities;
  mttsReported_ = agreed.mttsReported;
  gmcpOn_ = agreed.gmcpOn;
  gmcp_.Restore(agreed.gmcpModules);
}

Telnet::Agreed Telnet::Agreement() const {
  return {columns_,   eor_,          echoing_, clientName_,
          abilities_, mttsReported_, gmcpOn_,  gmcp_.Modules()};
}

std::string Telnet::TakeOutput(Compression* marks) {
  std::string out;
  out.swap(output_);
  if (marks != nullptr) *marks = marks_;
  marks_ = {};
  return out;
}

void Telnet::startCompression() {
  // Sent by hand: libtelnet, seeing its own subnegotiation for MCCP2 go out, would start
  // compressing the negotiation it sends, which is not where our output goes.
  compressionUsed_ = true;
  compressing_ = true;
  output_.append("\xFF\xFA\x56\xFF\xF0");
  marks_.from = output_.size();
}

void Telnet::askTerminal() {
  ++terminalAsked_;
  telnet_ttype_send(telnet_.get());
}

void Telnet::terminalAnswer(std::string_view answer) {
  const int round = ++terminalAnswered_;
  // A client at the end of its list says the last answer again.
  if (round > 1 && answer == lastAnswer_) {
    terminalDone_ = true;
    return;
  }
  lastAnswer_ = answer;
  switch (round) {
    case 1:
      clientName_ = answer;
      break;
    case 2:
      terminalType_ = answer;
      abilities_ = impliedAbilities(answer);
      break;
    default:
      if (const std::optional<std::uint32_t> bits = mttsField(answer)) {
        abilities_ = *bits;
        mttsReported_ = true;
      }
      break;
  }
  if (round >= terminalRounds) {
    terminalDone_ = true;
    return;
  }
  askTerminal();
}

void Telnet::sendStatus() {
  statusSent_ = true;
  std::string table;
  for (const StatusVariable& v : status_()) {
    table += static_cast<char>(TELNET_MSSP_VAR);
    appendStatusText(table, v.name);
    table += static_cast<char>(TELNET_MSSP_VAL);
    appendStatusText(table, v.value);
  }
  telnet_subnegotiation(telnet_.get(), TELNET_TELOPT_MSSP, table.data(), table.size());
}

void Telnet::onEvent(telnet_t* /*t*/, telnet_event_t* ev, void* self) {
  static_cast<Telnet*>(self)->event(*ev);
}

void Telnet::event(const telnet_event_t& ev) {
  switch (ev.type) {
    case TELNET_EV_DATA: {
      // Data never outgrows what arrived: compression, the one way it could, ends the
      // connection before its data is seen.
      if (!failure_.empty()) return;
      const std::size_t n = std::min(ev.data.size, data_.size() - dataUsed_);
      std::memcpy(data_.data() + dataUsed_, ev.data.buffer, n);
      dataUsed_ += n;
      return;
    }
    case TELNET_EV_SEND:
      output_.append(ev.data.buffer, ev.data.size);
      return;
    case TELNET_EV_DO:
      switch (ev.neg.telopt) {
        case TELNET_TELOPT_EOR:
          eor_ = true;
          return;
        case TELNET_TELOPT_ECHO:
          // Agreement while we echo; otherwise a late answer or a request of its own.
          if (echoing_) {
            clientHides_ = true;
            return;
          }
          break;
        case TELNET_TELOPT_MSSP:
          // The table goes out once: a client asking again and again gets nothing more.
          if (status_) {
            if (!statusSent_) sendStatus();
            return;
          }
          break;
        case telnetGmcp:
          gmcpOn_ = true;
          return;
        case TELNET_TELOPT_COMPRESS2:
          // One stream per connection: a client that turned it off and asks again, or asks
          // while it has it, is not heard, so flapping costs nothing.
          if (offerCompression_) {
            if (!compressionUsed_) startCompression();
            return;
          }
          break;
        default:
          break;
      }
      telnet_negotiate(telnet_.get(), TELNET_WONT, ev.neg.telopt);
      return;
    case TELNET_EV_DONT:
      if (ev.neg.telopt == TELNET_TELOPT_EOR) eor_ = false;
      if (ev.neg.telopt == TELNET_TELOPT_ECHO) clientHides_ = false;
      if (ev.neg.telopt == telnetGmcp) gmcpOn_ = false;
      if (ev.neg.telopt == TELNET_TELOPT_COMPRESS2 && compressing_) {
        compressing_ = false;
        marks_.until = output_.size();
      }
      return;
    case TELNET_EV_WILL:
      switch (ev.neg.telopt) {
        case TELNET_TELOPT_NAWS:
          return;
        case TELNET_TELOPT_TTYPE:
          // The first agreement starts the questions; a repeated one asks nothing more.
          if (terminalAsked_ == 0) askTerminal();
          return;
        default:
          telnet_negotiate(telnet_.get(), TELNET_DONT, ev.neg.telopt);
          return;
      }
    case TELNET_EV_SUBNEGOTIATION: {
      if (ev.sub.telopt == TELNET_TELOPT_TTYPE) {
        // Only answers to questions asked count: a client that answers a hundred times is
        // heard three times at most.
        if (ev.sub.size == 0 || ev.sub.buffer[0] != TELNET_TTYPE_IS) return;
        if (terminalDone_ || terminalAnswered_ >= terminalAsked_) return;
        terminalAnswer(printable(std::string_view(ev.sub.buffer + 1, ev.sub.size - 1)));
        return;
      }
      if (ev.sub.telopt == telnetGmcp) {
        if (!gmcpOn_) return;
        if (!gmcp_.Receive(std::string_view(ev.sub.buffer, ev.sub.size)) && !gmcpMalformed_) {
          gmcpMalformed_ = true;
          gmcpComplaint_ = true;
        }
        return;
      }
      if (ev.sub.telopt != TELNET_TELOPT_NAWS || ev.sub.size != 4) return;
      const auto* b = reinterpret_cast<const unsigned char*>(ev.sub.buffer);
      const int width = (b[0] << 8) | b[1];
      // Zero means the client does not know its width.
      if (width != 0) columns_ = std::clamp(width, minColumns, maxColumns);
      return;
    }
    case TELNET_EV_COMPRESS:
      failure_ = "telnet: client compression refused";
      return;
    case TELNET_EV_ERROR:
      failure_ = std::string("telnet: ") + (ev.error.msg != nullptr ? ev.error.msg : "error");
      return;
    case TELNET_EV_WARNING:
      // A subnegotiation past the parser's 16 KiB is only a warning to libtelnet, which then
      // reads the rest of it as data: that must never reach the game. Its text is the one
      // thing that tells this warning from the others (its error code is 0, like theirs).
      if (ev.error.msg != nullptr && std::strstr(ev.error.msg, "buffer size limit") != nullptr) {
        failure_ = "telnet: subnegotiation too long";
      }
      return;
    case TELNET_EV_WONT:
    case TELNET_EV_IAC:
    case TELNET_EV_ZMP:
    case TELNET_EV_TTYPE:
    case TELNET_EV_ENVIRON:
    case TELNET_EV_MSSP:
      // A refusal, a subnegotiation already read whole above, or nothing we asked for.
      return;
  }
}

std::string EscapeIAC(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == TELNET_IAC) out += c;
  }
  return out;
}

}  // namespace comms
