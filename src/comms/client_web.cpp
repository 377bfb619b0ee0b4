// The client's part of the web wire: what a web connection does where telnet would negotiate.
#include <algorithm>

#include "comms/client.h"
#include "comms/web_wire.h"

namespace comms {
namespace {

// The widths NAWS takes, for the page's too.
constexpr int narrowest = 20;
constexpr int widest = 250;

}  // namespace

void client::hideWebInput(bool hidden) {
  sendRaw(web::EchoFrame(!hidden));
}

void client::takeWebColumns() {
  const int reported = transport_->Columns();
  if (reported <= 0) return;
  columns_.store(std::clamp(reported, narrowest, widest), std::memory_order_relaxed);
}

ConnectionKind client::connectionKind() const {
  switch (kind_) {
    case TransportKind::tls:
      return ConnectionKind::tls;
    case TransportKind::web:
      return ConnectionKind::web;
    case TransportKind::tcp:
      break;
  }
  return telnetOn_ ? ConnectionKind::telnet : ConnectionKind::plain;
}

}  // namespace comms
