// A client across a restart: frozen while the old process saves and hands it over, exported
// as a record and its socket, or carried on from such a record in the new process.

#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "attr/inventory.h"
#include "comms/clean.h"
#include "comms/client.h"
#include "frontend/resume.h"
#include "zones/world.h"

namespace comms {
namespace {

using Kind = ConnectionError::Kind;

constexpr std::string_view reconnectText =
    "\033[33m\nThe server is restarting; please reconnect.\n\033[0m";
// How often an export looks whether the output has drained.
constexpr std::chrono::milliseconds drainPoll{2};
// A telnet no-operation: written plain just after a compressed stream ends, so that the writer
// has a byte to end the stream before.
constexpr std::string_view telnetNop = "\xFF\xF1";

handover::Place placeOf(frontend::Position::Place p) {
  switch (p) {
    case frontend::Position::Place::login:
      return handover::Place::login;
    case frontend::Position::Place::menu:
      return handover::Place::menu;
    case frontend::Position::Place::game:
      return handover::Place::game;
  }
  return handover::Place::login;
}

frontend::Position positionOf(const handover::Connection& c) {
  frontend::Position at;
  at.account = c.account;
  at.location = c.location;
  at.zone = c.zone;
  switch (c.place) {
    case handover::Place::login:
      at.place = frontend::Position::Place::login;
      break;
    case handover::Place::menu:
      at.place = frontend::Position::Place::menu;
      break;
    case handover::Place::game:
      at.place = frontend::Position::Place::game;
      break;
  }
  return at;
}

}  // namespace

void client::Freeze(std::function<void()> parked) {
  const boost::asio::any_io_executor ex = Executor();
  if (!ex) return parked();
  boost::asio::post(ex, [self = shared_from_this(), parked = std::move(parked)]() mutable {
    if (self->transport_ == nullptr || self->readDone_) return parked();
    self->frozen_ = true;
    self->parked_ = std::move(parked);
    self->endRead();
  });
}

void client::Thaw() {
  const boost::asio::any_io_executor ex = Executor();
  if (!ex) return;
  boost::asio::post(ex, [self = shared_from_this()] {
    self->frozen_ = false;
    {
      const threads::MutexLock lock(self->mu_);
      self->handedOver_ = false;
    }
    if (self->readerWaiting_ && self->room_.has_value()) self->room_->cancel();
  });
}

boost::asio::awaitable<void> client::parkWhileFrozen() {
  if (std::function<void()> parked = std::exchange(parked_, nullptr)) parked();
  while (frozen_ && ok()) {
    readerWaiting_ = true;
    boost::system::error_code ec;
    room_->expires_at(Clock::time_point::max());
    co_await room_->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    readerWaiting_ = false;
  }
  if (kept_.empty() || !ok()) co_return;
  // What was read but not run before the freeze runs first, as if it had just been read.
  std::string kept = std::exchange(kept_, {});
  co_await consume(std::span<char>(kept.data(), kept.size()));
}

void client::readEnded() {
  readDone_ = true;
  // Kept input may hold a password.
  Wipe(kept_.data(), kept_.size());
  kept_.clear();
  if (std::function<void()> parked = std::exchange(parked_, nullptr)) parked();
}

void client::PlayerInGame(Playing done) {
  const boost::asio::any_io_executor ex = Executor();
  if (!ex) return done(nullptr, {});
  boost::asio::post(ex, [self = shared_from_this(), done = std::move(done)] {
    if (self->fe_ == nullptr || !self->ok() ||
        frontend::PositionOf(*self->fe_).place != frontend::Position::Place::game) {
      return done(nullptr, {});
    }
    done(self->fe_->player, self->fe_->account);
  });
}

void client::Export(Exported done) {
  const boost::asio::any_io_executor ex = Executor();
  if (!ex) return done(std::nullopt, -1);
  boost::asio::co_spawn(ex, exportWhenDrained(std::move(done)), boost::asio::detached);
}

boost::asio::awaitable<void> client::exportWhenDrained(Exported done) {
  if (transport_ == nullptr || fe_ == nullptr || !ok()) {
    done(std::nullopt, -1);
    co_return;
  }
  const int socket = transport_->HandOverHandle();
  if (socket < 0) {
    // Its session cannot leave this process: told, then closed as at a stop, its player saved.
    send(reconnectText, false, false);
    record({Kind::stopping, "server restarting", true});
    endRead();
    done(std::nullopt, -1);
    co_return;
  }
  // A compressed stream ends here, so that the new process starts plain.
  if (telnet_ != nullptr && telnet_->Compressing()) {
    sendRaw(std::string(telnetNop), Telnet::Compression{std::string::npos, 0});
  }
  {
    const threads::MutexLock lock(mu_);
    handedOver_ = true;
  }
  boost::asio::steady_timer poll(transport_->Executor());
  for (;;) {
    {
      const threads::MutexLock lock(mu_);
      if (writeFailed_ || err_.has_value()) break;
      if (queue_.empty() && inFlight_ == 0) {
        done(record(), socket);
        co_return;
      }
    }
    boost::system::error_code ec;
    poll.expires_after(drainPoll);
    co_await poll.async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  }
  done(std::nullopt, -1);
}

handover::Connection client::record() const {
  handover::Connection c;
  c.seq = seq_;
  c.unread.assign(line_.data(), have_);
  c.unread.append(kept_);
  c.columns = columns_.load(std::memory_order_relaxed);
  if (telnet_ != nullptr) {
    const Telnet::Agreed agreed = telnet_->Agreement();
    c.eor = agreed.eor;
    c.echo = agreed.echoing;
    c.clientName = agreed.clientName;
    c.abilities = agreed.abilities;
    c.mtts = agreed.mttsReported;
    c.gmcpOn = agreed.gmcpOn;
    c.gmcp = agreed.gmcpModules;
  }
  c.colour = colour_.load(std::memory_order_relaxed);
  c.colourChosen = colourChosen_.load(std::memory_order_relaxed);
  const frontend::Position at = frontend::PositionOf(*fe_);
  c.place = placeOf(at.place);
  if (c.place != handover::Place::login) c.account = at.account;
  if (c.place == handover::Place::game) {
    c.location = at.location;
    c.zone = zones::LoadedZoneOf(*at.standsIn);
  }
  return c;
}

void client::ResumeFrom(handover::Connection record) {
  resume_ = std::move(record);
}

void client::resume() {
  const handover::Connection& c = *resume_;
  colour_.store(c.colour, std::memory_order_relaxed);
  colourChosen_.store(c.colourChosen, std::memory_order_relaxed);
  if (telnet_ != nullptr) {
    telnet_->Resume(
        {c.columns, c.eor, c.echo, c.clientName, c.abilities, c.mtts, c.gmcpOn, c.gmcp});
    clientNamed_ = true;  // the old process logged it
    takeTelnetOutput();   // the abilities too: screen-reader prompts, GMCP's packages
  } else {
    columns_.store(c.columns, std::memory_order_relaxed);
  }
  kept_ = c.unread;
  // A location that no start reaches is found too: the loader's index, not a walk of exits.
  const attr::ThingPtr location = zones::LoadedLocation(c.zone, c.location);
  fe_ = frontend::Resume(log_, shared_from_this(), positionOf(c),
                         location == nullptr ? nullptr : &attr::FindInventory(*location));
  resume_.reset();
}

}  // namespace comms
