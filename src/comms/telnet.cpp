#include "comms/telnet.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>

namespace comms {
namespace {

// libtelnet parses only (proxy mode): the negotiation is ours, since the library's RFC 1143
// state waits for answers some clients never send (TinTin++ skips the DONT ECHO that answers a
// WONT ECHO), and would then keep the next password prompt from hiding the input. Ours never
// waits: we say what we want when we want it, answer every request to turn something on that
// we do not offer with a refusal, and answer no refusal, so no exchange can loop.
const telnet_telopt_t noOptions[] = {{-1, 0, 0}};

}  // namespace

void Telnet::freeTelnet::operator()(telnet_t* t) const noexcept {
  telnet_free(t);
}

Telnet::Telnet(int columns) : columns_(columns) {
  telnet_.reset(telnet_init(noOptions, &Telnet::onEvent, TELNET_FLAG_PROXY, this));
  if (telnet_ == nullptr) failure_ = "telnet: out of memory";
}

Telnet::~Telnet() = default;

void Telnet::Start() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_EOR);
  telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_NAWS);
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

std::string Telnet::TakeOutput() {
  std::string out;
  out.swap(output_);
  return out;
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
        default:
          break;
      }
      telnet_negotiate(telnet_.get(), TELNET_WONT, ev.neg.telopt);
      return;
    case TELNET_EV_DONT:
      if (ev.neg.telopt == TELNET_TELOPT_EOR) eor_ = false;
      if (ev.neg.telopt == TELNET_TELOPT_ECHO) clientHides_ = false;
      return;
    case TELNET_EV_WILL:
      if (ev.neg.telopt != TELNET_TELOPT_NAWS) {
        telnet_negotiate(telnet_.get(), TELNET_DONT, ev.neg.telopt);
      }
      return;
    case TELNET_EV_SUBNEGOTIATION: {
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
    case TELNET_EV_WONT:
    case TELNET_EV_IAC:
    case TELNET_EV_ZMP:
    case TELNET_EV_TTYPE:
    case TELNET_EV_ENVIRON:
    case TELNET_EV_MSSP:
    case TELNET_EV_WARNING:
      // A refusal, nothing we asked for, or a damaged sequence the parser has skipped.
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
