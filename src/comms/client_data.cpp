// The client's GMCP data, colour and screen-reader prompts.
#include "comms/client.h"

#include "comms/gmcp.h"
#include "comms/web_wire.h"

namespace comms {
namespace {

// The client whose own input line runs on this thread now: what it writes answers its
// player, while anything else a thread writes to a client was caused by someone else.
thread_local const client* answering = nullptr;

}  // namespace

client::answeringScope::answeringScope(const client& c) : before_(answering) {
  answering = &c;
}

client::answeringScope::~answeringScope() {
  answering = before_;
}

bool client::WantsData(std::string_view package) const {
  // The page shows every package it is given.
  if (web_) return true;
  const std::uint32_t wants = gmcpWants_.load(std::memory_order_relaxed);
  return wants != 0 && (wants & gmcp::PackageBit(package)) != 0;
}

void client::SendData(std::string_view package, std::string_view json) {
  if (!WantsData(package)) return;
  const std::string frame = web_ ? web::DataFrame(package, json) : GmcpFrame(package, json);
  if (frame.empty()) return;
  std::string error;
  static_cast<void>(enqueue(frame, false, error));
}

void client::SetColour(bool on) {
  colourChosen_.store(true, std::memory_order_relaxed);
  colour_.store(on, std::memory_order_relaxed);
}

bool client::Prompted() const {
  return !screenReader_.load(std::memory_order_relaxed) || answering == this;
}

void client::takeTelnetAbilities() {
  gmcpWants_.store(telnet_->GmcpWants(), std::memory_order_relaxed);
  if (telnet_->TakeGmcpComplaint()) log_("gmcp: malformed message ignored");
  if (abilitiesTaken_ || !telnet_->MttsReported()) return;
  abilitiesTaken_ = true;
  screenReader_.store(telnet_->ScreenReader(), std::memory_order_relaxed);
  // A client whose MTTS says screen reader, or no ANSI, starts without colour unless the
  // player has chosen already.
  if ((telnet_->ScreenReader() || !telnet_->Ansi()) &&
      !colourChosen_.load(std::memory_order_relaxed)) {
    colour_.store(false, std::memory_order_relaxed);
  }
}

}  // namespace comms
