/*
 * Reads a connection's input and runs it one line at a time. Bytes from the transport pass through
 * the telnet layer, if there is one, and reach consume, which gathers them in line_ until a line
 * feed, lets waitToRun hold the line back while output or pace demands it, and has parse give it
 * to the front end. The idle deadline starts afresh after a line is run or thrown away, not when
 * bytes arrive. Input may be a password, so buffers are wiped as they are emptied.
 */
#include "comms/client.h"

#include <algorithm>
#include <cstring>

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "comms/clean.h"
#include "config/config.h"
#include "frontend/frontend.h"

namespace comms {
namespace {

using Kind = ConnectionError::Kind;

constexpr std::string_view tooMuch = "\033[31m\nYou type too much.\n\033[35m>";

// Server.IdleTimeout as a timer can take it: nothing below zero, nothing that would overflow
// the clock.
std::chrono::nanoseconds idleTimeout() {
  // A hundred years is about 3.2e18 nanoseconds, which leaves room to add the present time below
  // the 9.2e18 a signed 64-bit count holds.
  constexpr std::chrono::nanoseconds longest = std::chrono::hours(24 * 365 * 100);
  return std::clamp(config::Server.IdleTimeout, std::chrono::nanoseconds::zero(), longest);
}

}  // namespace

boost::asio::awaitable<void> client::readLoop() {
  lineDeadline_ = Clock::now() + idleTimeout();
  while (ok()) {
    // Kept input runs before anything new is read, so lines stay in the order they were typed.
    if (frozen_ || !kept_.empty()) {
      co_await parkWhileFrozen();
      continue;
    }
    boost::system::error_code ec;
    bool timedOut = false;
    std::size_t n = 0;
    if (lineDeadline_ <= Clock::now()) {
      // A deadline already passed times out without waiting for input that may be there.
      timedOut = true;
    } else {
      ++readGen_;
      readTimedOut_ = false;
      readTimer_->expires_at(lineDeadline_);
      readTimer_->async_wait(
          [self = shared_from_this(), gen = readGen_](boost::system::error_code e) {
            if (e || gen != self->readGen_) return;
            self->readTimedOut_ = true;
            self->endRead();
          });
      n = co_await transport_->ReadSome(raw_, readCancel_.slot(), ec);
      readCancel_.slot().clear();
      if (web_) takeWebColumns();
      ++readGen_;  // a tick of the timer that comes late is ignored
      readTimer_->cancel();
      // A stop cancels the read through endRead just as the timer does; only readTimedOut_ tells
      // the two apart.
      timedOut = ec == boost::asio::error::operation_aborted && readTimedOut_;
    }
    // Bytes that come together with an error are run before the error is looked at.
    if (n > 0) {
      std::span<char> data(raw_.data(), n);
      if (telnet_ != nullptr) {
        const std::size_t k = telnet_->Receive(data, data_);
        Wipe(raw_.data(), n);
        takeTelnetOutput();
        data = std::span<char>(data_.data(), k);
        if (!telnet_->Failure().empty()) {
          Wipe(data.data(), data.size());
          record({Kind::network, telnet_->Failure(), false});
          break;
        }
      }
      co_await consume(data);
    }
    if (!ec && !timedOut) continue;
    // Cancelled by someone else (a stop, the output failing): the slot says why.
    if (ec == boost::asio::error::operation_aborted && !timedOut) continue;
    if (discarding_) {
      // The rest of a line too long is not waited for.
      discarding_ = false;
      Write(tooMuch);
      lineDeadline_ = Clock::now() + idleTimeout();
      // Here a timeout only ends the discarded line and the player gets a new idle period, while
      // an end of input or a failure goes on to be recorded.
      if (timedOut) continue;
    }
    if (timedOut) {
      record({Kind::timeout, networkError("read", "i/o timeout"), true});
    } else if (ec == boost::asio::error::eof) {
      record({Kind::endOfInput, "EOF", false});
    } else {
      record({Kind::network, networkError("read", ec.message()), false});
    }
  }
  readEnded();
}

// A line may arrive in pieces: have_ counts what line_ holds from earlier calls. The line feed
// must fit in the buffer too. With 3 bytes free and "look" plus a line feed arriving, "loo" fills
// the buffer, the line is dropped, and the rest is discarded through its line feed.
boost::asio::awaitable<void> client::consume(std::span<char> data) {
  std::size_t i = 0;
  while (i < data.size() && ok()) {
    char* at = data.data() + i;
    const std::size_t left = data.size() - i;
    if (discarding_) {
      const auto* lf = static_cast<const char*>(std::memchr(at, '\n', left));
      const std::size_t k = lf == nullptr ? left : static_cast<std::size_t>(lf - at) + 1;
      Wipe(at, k);
      i += k;
      if (lf == nullptr) continue;
      discarding_ = false;
      Write(tooMuch);
      lineDeadline_ = Clock::now() + idleTimeout();
      continue;
    }
    const std::size_t scan = std::min(left, inputBuffer - have_);
    const auto* lf = static_cast<const char*>(std::memchr(at, '\n', scan));
    const std::size_t k = lf == nullptr ? scan : static_cast<std::size_t>(lf - at) + 1;
    std::memcpy(line_.data() + have_, at, k);
    Wipe(at, k);
    have_ += k;
    i += k;
    if (lf != nullptr) {
      // Taken before the wait, so the time counted for a command includes being held back.
      const Clock::time_point arrived = Clock::now();
      if (!co_await waitToRun()) {
        Wipe(line_.data(), have_);
        have_ = 0;
        break;
      }
      parse(have_);
      const Clock::time_point answered = Clock::now();
      lineDeadline_ = answered + idleTimeout();
      CountCommand(answered - arrived);
      // A restart's freeze keeps the rest for later, or for the new process.
      if (frozen_) {
        kept_.append(data.data() + i, data.size() - i);
        i = data.size();
        break;
      }
      // One line at a time: others on this thread get their turn between a flood's lines.
      if (i < data.size()) co_await boost::asio::post(boost::asio::use_awaitable);
      continue;
    }
    if (have_ == inputBuffer) {
      Wipe(line_.data(), have_);
      have_ = 0;
      discarding_ = true;
    }
  }
  Wipe(data.data() + i, data.size() - i);
}

// room_ is a timer used as a signal: cancelling it wakes the reader before `until`. The result is
// ignored, so a caller must test its own condition again after each wait.
boost::asio::awaitable<void> client::waitOnRoom(Clock::time_point until) {
  readerWaiting_ = true;
  boost::system::error_code ec;
  room_->expires_at(until);
  co_await room_->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  readerWaiting_ = false;
}

boost::asio::awaitable<bool> client::waitToRun() {
  for (;;) {
    {
      const threads::MutexLock lock(mu_);
      if (err_.has_value()) co_return false;
      // Bytes the writer has taken but not finished sending count as well; otherwise moving the
      // queue into a batch would look like a drained output.
      if (queue_.size() + inFlight_ <= outputPace || writeFailed_) break;
    }
    co_await waitOnRoom(Clock::time_point::max());
  }
  const Clock::time_point turn = pace_.Schedule(Clock::now());
  // The writer cancels room_ after each batch, which can end this wait early, hence the loop.
  while (Clock::now() < turn) {
    if (!ok()) co_return false;
    co_await waitOnRoom(turn);
  }
  co_return ok();
}

void client::parse(std::size_t length) {
  // The line may hold a password: it is wiped however the front end returns.
  struct wiper {
    client& c;
    std::size_t n;
    ~wiper() {
      Wipe(c.line_.data(), n);
      c.have_ = 0;
    }
  } const wipeLine{*this, length};
  // The front end sees only the `kept` bytes, but the wiper covers the full length the line had
  // before cleaning.
  const std::size_t kept = clean(std::span<char>(line_.data(), length));
  if (fe_ == nullptr) return;
  // While this scope lives, Prompted is true for this client, so a screen-reader user still gets a
  // prompt after their own command.
  const answeringScope own(*this);
  if (const frontend::Error* e = fe_->Parse(std::string_view(line_.data(), kept)); e != nullptr) {
    record({Kind::frontendClosed, std::string(e->text), e->temporary});
  }
}

void client::HideInput(bool hidden) {
  if (web_) hideWebInput(hidden);
  if (telnet_ == nullptr) return;
  // The telnet layer only holds its reply; without the call that follows, nothing would be queued
  // for the client.
  telnet_->HideInput(hidden);
  takeTelnetOutput();
}

void client::takeTelnetOutput() {
  columns_.store(telnet_->Columns(), std::memory_order_relaxed);
  eor_.store(telnet_->Eor(), std::memory_order_relaxed);
  takeTelnetAbilities();
  // The name arrives after the greeting, whenever the client answers; it is told once.
  if (!clientNamed_ && !telnet_->ClientName().empty()) {
    clientNamed_ = true;
    log_("client: {}", telnet_->ClientName());
  }
  // The marks are offsets into `out` and must travel with it, so that the writer switches
  // compression at the exact byte. An end mark is passed on even when there are no bytes.
  Telnet::Compression marks;
  std::string out = telnet_->TakeOutput(&marks);
  if (!out.empty() || marks.until != std::string::npos) sendRaw(std::move(out), marks);
}

// Wakes the reader from either place it can be suspended, a transport read or a wait on room_.
void client::endRead() {
  if (readCancel_.slot().has_handler()) readCancel_.emit(boost::asio::cancellation_type::total);
  if (readerWaiting_ && room_.has_value()) room_->cancel();
}

}  // namespace comms
