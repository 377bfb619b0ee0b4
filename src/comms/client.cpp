#include "comms/client.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "config/config.h"
#include "frontend/frontend.h"
#include "stats/players.h"
#include "text/fold.h"
#include "text/unicode.h"

namespace comms {
namespace {

using Kind = Error::Kind;

constexpr std::string_view tooMuch = "\033[31m\nYou type too much.\n\033[35m>";
constexpr std::string_view idleText = "\033[31m\nIdle connection terminated by server.\n";
constexpr std::string_view busyText =
    "\033[31m\nServer too busy. Please come back in a short while.\n";
constexpr std::string_view byeText = "\033[33m\nBye bye...\n\n\033[0m";
// What marks the end of a prompt for a telnet client.
constexpr std::string_view telnetGA = "\xFF\xF9";
constexpr std::string_view telnetEOR = "\xFF\xEF";
// What a failure report shows in place of the stack: by the time the exception reaches the
// connection's boundary, the stack it was thrown from is gone.
constexpr std::string_view noStackTrace = "(no stack trace)";
// A batch buffer larger than this is given back once written, so that one burst of output
// does not stay with an idle connection.
constexpr std::size_t keptCapacity = 16 * 1024;

void wipe(char* bytes, std::size_t n) {
  if (n != 0) explicit_bzero(bytes, n);
}

// Server.IdleTimeout as a timer can take it: nothing below zero, nothing that would overflow
// the clock.
std::chrono::nanoseconds idleTimeout() {
  constexpr std::chrono::nanoseconds longest = std::chrono::hours(24 * 365 * 100);
  return std::clamp(config::Server.IdleTimeout, std::chrono::nanoseconds::zero(), longest);
}

std::string whatOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

bool isPrintableAscii(unsigned char c) {
  return c >= 32 && c <= 126;
}

}  // namespace

std::string EndpointText(const asio::ip::tcp::endpoint& e) {
  const asio::ip::address a = e.address();
  if (a.is_v6()) return fmt::format("[{}]:{}", a.to_string(), e.port());
  return fmt::format("{}:{}", a.to_string(), e.port());
}

std::size_t clean(std::span<char> line) {
  char* const s = line.data();
  const std::string_view bytes(s, line.size());
  std::size_t w = 0;  // end of the kept bytes
  std::size_t r = 0;  // next byte to look at
  // Keeping moves the bytes down over what was consumed and zeroes where they were.
  const auto keep = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, ++w, ++r) {
      if (w == r) continue;
      s[w] = s[r];
      s[r] = 0;
    }
  };
  const auto drop = [&](std::size_t n) {
    wipe(s + r, n);
    r += n;
  };
  const auto unkeep = [&](std::size_t n) {
    w -= n;
    wipe(s + w, n);
  };
  while (r < line.size()) {
    const auto c = static_cast<unsigned char>(s[r]);
    if (isPrintableAscii(c)) {
      keep(1);
      continue;
    }
    if (c == '\b' || c == 127) {
      drop(1);
      if (w == 0) continue;
      if (isPrintableAscii(static_cast<unsigned char>(s[w - 1]))) {
        unkeep(1);
        continue;
      }
      // A whole character goes, with the combining marks on it.
      while (w > 0) {
        const text::Decoded d = text::DecodeBefore(std::string_view(s, w), w);
        unkeep(d.size);
        if (!d.valid || !text::IsCombiningMark(d.rune)) break;
      }
      continue;
    }
    if (c < 32) {
      drop(1);
      continue;
    }
    const text::Decoded d = text::DecodeAt(bytes, r);
    if (!d.valid || (d.rune >= 0x80 && d.rune <= 0x9F)) {
      drop(d.size);
      continue;
    }
    keep(d.size);
  }
  return w;
}

// Context

Context::Context(std::int64_t maxPlayers, std::chrono::nanoseconds timeout, int buffer)
    : leases(maxPlayers), writeTimeout(timeout), receiveBuffer(buffer) {}

void Context::Add(const std::shared_ptr<client>& c) {
  const threads::MutexLock lock(mu_);
  clients_.emplace(c.get(), c);
}

void Context::Remove(const client* c) {
  std::shared_ptr<client> last;
  {
    const threads::MutexLock lock(mu_);
    const auto it = clients_.find(c);
    if (it == clients_.end()) return;
    last = std::move(it->second);
    clients_.erase(it);
  }
}

std::vector<std::shared_ptr<client>> Context::All() const {
  const threads::MutexLock lock(mu_);
  std::vector<std::shared_ptr<client>> all;
  all.reserve(clients_.size());
  for (const auto& entry : clients_) all.push_back(entry.second);
  return all;
}

std::size_t Context::Count() const {
  const threads::MutexLock lock(mu_);
  return clients_.size();
}

// client

std::shared_ptr<client> client::newClient(asio::ip::tcp::socket socket, std::uint64_t seq,
                                          std::shared_ptr<Context> context) {
  // Failures leave the system's defaults, which serve as well.
  asio::error_code ec;
  socket.set_option(asio::socket_base::keep_alive(true), ec);
  socket.set_option(asio::socket_base::linger(true, 10), ec);
  socket.set_option(asio::ip::tcp::no_delay(false), ec);
  // The send buffer is the kernel's to size: autotuning lets a player on a slow or distant
  // link receive a whole screen in one round trip, where a fixed small buffer capped it.
  socket.set_option(asio::socket_base::receive_buffer_size(context->receiveBuffer), ec);
  auto c = std::make_shared<client>(key{}, std::move(socket), seq, std::move(context));
  c->leaseAcquire();
  return c;
}

client::client(key, asio::ip::tcp::socket socket, std::uint64_t seq,
               std::shared_ptr<Context> context)
    : context_(std::move(context)),
      log_(logging::NewConn(seq)),
      telnetOn_(config::Server.Telnet),
      pace_(config::Server.CommandRate, config::Server.CommandBurst),
      executor_(socket.get_executor()) {
  asio::error_code ec;
  local_ = EndpointText(socket.local_endpoint(ec));
  const asio::ip::tcp::endpoint remote = socket.remote_endpoint(ec);
  remote_ = EndpointText(remote);
  remoteHost_ = remote.address().to_string();
  const asio::any_io_executor& ex = socket.get_executor();
  readTimer_.emplace(ex);
  writeTimer_.emplace(ex);
  wake_.emplace(ex);
  writerDone_.emplace(ex);
  room_.emplace(ex);
  socket_.emplace(std::move(socket));
  if (telnetOn_) telnet_ = std::make_unique<Telnet>(static_cast<int>(termColumns));
}

client::~client() = default;

asio::any_io_executor client::Executor() const {
  const threads::MutexLock lock(mu_);
  return executor_;
}

void client::leaseAcquire() {
  if (!context_->leases.TryAcquire()) record(noLeaseError);
}

void client::leaseRelease() {
  context_->leases.Release();
}

asio::awaitable<void> client::process(std::shared_ptr<client> self) {
  const asio::any_io_executor ex = co_await asio::this_coro::executor;
  asio::co_spawn(ex, writer(self), [](const std::exception_ptr&) {});
  std::exception_ptr failure;
  try {
    if (ok()) start();
    co_await readLoop();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure != nullptr && !config::Debug.Panic) {
    log_("CLIENT PANICKED:");
    log_("{}: {}", whatOf(failure), noStackTrace);
    failure = nullptr;
  }
  std::exception_ptr closing = co_await close();
  if (failure == nullptr) failure = closing;
  // With Debug.Panic the failure leaves the io thread and ends the process with its report.
  if (failure != nullptr) std::rethrow_exception(failure);
}

void client::start() {
  if (telnet_ != nullptr) {
    telnet_->Start();
    takeTelnetOutput();
  }
  fe_ = frontend::frontend::New(log_, shared_from_this());
  if (config::Server.LogClient) log_("connection from {}", remote_);
  if (const frontend::Error* e = fe_->Parse(""); e != nullptr) {
    record({Kind::frontendClosed, std::string(e->text), e->temporary});
  }
}

asio::awaitable<void> client::readLoop() {
  lineDeadline_ = Clock::now() + idleTimeout();
  while (ok()) {
    asio::error_code ec;
    bool timedOut = false;
    std::size_t n = 0;
    if (lineDeadline_ <= Clock::now()) {
      // A deadline already passed times out without waiting for input that may be there.
      timedOut = true;
    } else {
      ++readGen_;
      readTimedOut_ = false;
      readTimer_->expires_at(lineDeadline_);
      readTimer_->async_wait([self = shared_from_this(), gen = readGen_](asio::error_code e) {
        if (e || gen != self->readGen_) return;
        self->readTimedOut_ = true;
        self->endRead();
      });
      n = co_await socket_->async_read_some(
          asio::buffer(raw_),
          asio::bind_cancellation_slot(readCancel_.slot(),
                                       asio::redirect_error(asio::use_awaitable, ec)));
      readCancel_.slot().clear();
      ++readGen_;  // a tick of the timer that comes late is ignored
      readTimer_->cancel();
      timedOut = ec == asio::error::operation_aborted && readTimedOut_;
    }
    if (n > 0) {
      std::span<char> data(raw_.data(), n);
      if (telnet_ != nullptr) {
        const std::size_t k = telnet_->Receive(data, data_);
        wipe(raw_.data(), n);
        takeTelnetOutput();
        data = std::span<char>(data_.data(), k);
        if (!telnet_->Failure().empty()) {
          wipe(data.data(), data.size());
          record({Kind::network, telnet_->Failure(), false});
          break;
        }
      }
      co_await consume(data);
    }
    if (!ec && !timedOut) continue;
    // Cancelled by someone else (a stop, the output failing): the slot says why.
    if (ec == asio::error::operation_aborted && !timedOut) continue;
    if (discarding_) {
      // The rest of a line too long is not waited for.
      discarding_ = false;
      Write(tooMuch);
      lineDeadline_ = Clock::now() + idleTimeout();
      if (timedOut) continue;
    }
    if (timedOut) {
      record({Kind::timeout, networkError("read", "i/o timeout"), true});
    } else if (ec == asio::error::eof) {
      record({Kind::endOfInput, "EOF", false});
    } else {
      record({Kind::network, networkError("read", ec.message()), false});
    }
  }
}

asio::awaitable<void> client::consume(std::span<char> data) {
  std::size_t i = 0;
  while (i < data.size() && ok()) {
    char* at = data.data() + i;
    const std::size_t left = data.size() - i;
    if (discarding_) {
      const auto* lf = static_cast<const char*>(std::memchr(at, '\n', left));
      const std::size_t k = lf == nullptr ? left : static_cast<std::size_t>(lf - at) + 1;
      wipe(at, k);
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
    wipe(at, k);
    have_ += k;
    i += k;
    if (lf != nullptr) {
      if (!co_await waitToRun()) {
        wipe(line_.data(), have_);
        have_ = 0;
        break;
      }
      parse(have_);
      lineDeadline_ = Clock::now() + idleTimeout();
      // One line at a time: others on this thread get their turn between a flood's lines.
      if (i < data.size()) co_await asio::post(asio::use_awaitable);
      continue;
    }
    if (have_ == inputBuffer) {
      wipe(line_.data(), have_);
      have_ = 0;
      discarding_ = true;
    }
  }
  wipe(data.data() + i, data.size() - i);
}

asio::awaitable<void> client::waitOnRoom(Clock::time_point until) {
  readerWaiting_ = true;
  asio::error_code ec;
  room_->expires_at(until);
  co_await room_->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  readerWaiting_ = false;
}

asio::awaitable<bool> client::waitToRun() {
  for (;;) {
    {
      const threads::MutexLock lock(mu_);
      if (err_.has_value()) co_return false;
      if (queue_.size() + inFlight_ <= outputPace || writeFailed_) break;
    }
    co_await waitOnRoom(Clock::time_point::max());
  }
  const Clock::time_point turn = pace_.Schedule(Clock::now());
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
      wipe(c.line_.data(), n);
      c.have_ = 0;
    }
  } const wipeLine{*this, length};
  const std::size_t kept = clean(std::span<char>(line_.data(), length));
  if (fe_ == nullptr) return;
  if (const frontend::Error* e = fe_->Parse(std::string_view(line_.data(), kept)); e != nullptr) {
    record({Kind::frontendClosed, std::string(e->text), e->temporary});
  }
}

void client::HideInput(bool hidden) {
  if (telnet_ == nullptr) return;
  telnet_->HideInput(hidden);
  takeTelnetOutput();
}

void client::takeTelnetOutput() {
  columns_.store(telnet_->Columns(), std::memory_order_relaxed);
  eor_.store(telnet_->Eor(), std::memory_order_relaxed);
  std::string out = telnet_->TakeOutput();
  if (!out.empty()) sendRaw(std::move(out));
}

has::WriteResult client::Write(std::string_view bytes) {
  return send(bytes, true, false);
}

has::WriteResult client::send(std::string_view bytes, bool prompt, bool farewell) {
  if (bytes.empty()) return {};
  std::string out = text::Fold(bytes, columns_.load(std::memory_order_relaxed));
  if (telnetOn_) {
    // Only text that is not UTF-8 can hold the byte to escape.
    if (out.find('\xFF') != std::string::npos) out = EscapeIAC(out);
    if (prompt) out.append(eor_.load(std::memory_order_relaxed) ? telnetEOR : telnetGA);
  }
  const threads::MutexLock lock(mu_);
  if (retired_ || (closed_ && !farewell)) return {0, "connection closed"};
  if (err_.has_value() && !err_->temporary) return {};
  if (writeFailed_) return {0, err_.has_value() ? err_->text : "connection closed"};
  if (queue_.size() + inFlight_ + out.size() > outputBound) {
    // A client this far behind is not reading: nothing more is written to it, not even the
    // farewells, and it closes as idle at once instead of when the write deadline passes.
    recordLocked({Kind::timeout, networkError("write", "i/o timeout"), true});
    cutOutputLocked();
    return {0, err_->text};
  }
  if (queue_.empty()) oldest_ = Clock::now();
  queue_.append(out);
  wakeWriterLocked();
  return {bytes.size(), {}};
}

void client::sendRaw(std::string&& bytes) {
  const threads::MutexLock lock(mu_);
  if (retired_ || writeFailed_ || (err_.has_value() && !err_->temporary)) return;
  if (queue_.size() + inFlight_ + bytes.size() > outputBound) return;
  if (queue_.empty()) oldest_ = Clock::now();
  queue_.append(bytes);
  wakeWriterLocked();
}

void client::wakeWriterLocked() {
  if (!writerIdle_) return;
  writerIdle_ = false;
  asio::post(executor_, [self = shared_from_this()] {
    if (self->wake_.has_value()) self->wake_->cancel();
  });
}

asio::awaitable<void> client::writer(std::shared_ptr<client> /*self*/) {
  std::string batch;
  for (;;) {
    Clock::time_point oldest;
    bool sleep = false;
    {
      const threads::MutexLock lock(mu_);
      inFlight_ = 0;
      if (writeFailed_) queue_.clear();
      if (queue_.empty()) {
        if (closed_) break;
        writerIdle_ = true;
        sleep = true;
      } else {
        batch.swap(queue_);
        inFlight_ = batch.size();
        oldest = oldest_;
      }
    }
    if (sleep) {
      asio::error_code ec;
      wake_->expires_at(Clock::time_point::max());
      co_await wake_->async_wait(asio::redirect_error(asio::use_awaitable, ec));
      continue;
    }
    const bool written = co_await writeAll(batch, oldest + context_->writeTimeout);
    batch.clear();
    if (batch.capacity() > keptCapacity) batch = std::string();
    if (!written) {
      const threads::MutexLock lock(mu_);
      writeFailed_ = true;
    }
    if (readerWaiting_) room_->cancel();
  }
  writerFinished_ = true;
  writerDone_->cancel();
  if (readerWaiting_) room_->cancel();
}

asio::awaitable<bool> client::writeAll(std::string_view batch, Clock::time_point deadline) {
  ++writeGen_;
  writeTimedOut_ = false;
  writeTimer_->expires_at(deadline);
  writeTimer_->async_wait([self = shared_from_this(), gen = writeGen_](asio::error_code e) {
    if (e || gen != self->writeGen_) return;
    self->writeTimedOut_ = true;
    if (self->writeCancel_.slot().has_handler()) {
      self->writeCancel_.emit(asio::cancellation_type::terminal);
    }
  });
  asio::error_code ec;
  std::size_t done = 0;
  while (done < batch.size()) {
    if (writeTimedOut_ || Clock::now() >= deadline) {
      writeTimedOut_ = true;
      break;
    }
    done += co_await socket_->async_write_some(
        asio::buffer(batch.substr(done)),
        asio::bind_cancellation_slot(writeCancel_.slot(),
                                     asio::redirect_error(asio::use_awaitable, ec)));
    writeCancel_.slot().clear();
    if (ec) break;
  }
  ++writeGen_;
  writeTimer_->cancel();
  if (!writeTimedOut_ && !ec) co_return true;
  if (writeTimedOut_) {
    record({Kind::timeout, networkError("write", "i/o timeout"), true});
  } else {
    record({Kind::network, networkError("write", ec.message()), false});
  }
  endRead();
  co_return false;
}

asio::awaitable<std::exception_ptr> client::close() {
  const std::optional<comms::Error> err = Error();
  const bool idle = err.has_value() && err->kind == Kind::timeout;
  const bool noLease = err.has_value() && err->kind == Kind::noLease;
  std::exception_ptr failure;
  if (fe_ != nullptr) {
    if (idle) send("\n", false, false);
    try {
      closeFrontend();
    } catch (...) {
      failure = std::current_exception();
    }
    fe_.reset();
    if (failure != nullptr && !config::Debug.Panic) {
      log_("CLIENT PANICKED:");
      log_("{}: {}", whatOf(failure), noStackTrace);
      failure = nullptr;
    }
  }
  {
    const threads::MutexLock lock(mu_);
    closed_ = true;
  }
  if (idle) send(idleText, false, true);
  if (noLease) send(busyText, false, true);
  send(byeText, false, true);
  if (err.has_value()) logError(*err);

  // The farewells drain (or the write deadline passes) before the connection goes.
  {
    const threads::MutexLock lock(mu_);
    wakeWriterLocked();
  }
  if (!writerFinished_) {
    asio::error_code ec;
    writerDone_->expires_at(Clock::time_point::max());
    co_await writerDone_->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  closeSocket();
  if (!noLease) leaseRelease();
  // Whatever a failure left unread may hold a password.
  wipe(raw_.data(), raw_.size());
  wipe(data_.data(), data_.size());
  wipe(line_.data(), line_.size());
  retire();
  co_return failure;
}

void client::closeFrontend() {
  const frontend::frontend::Left left = fe_->Close();
  if (!context_->stopping.load()) return;
  switch (left) {
    case frontend::frontend::Left::outOfGame:
      return;
    case frontend::frontend::Left::saved:
      context_->saved.fetch_add(1);
      return;
    case frontend::frontend::Left::saveFailed:
      context_->saveFailed.fetch_add(1);
      return;
  }
}

void client::closeSocket() {
  bool abortive = false;
  {
    const threads::MutexLock lock(mu_);
    abortive = writeFailed_;
  }
  asio::error_code ec;
  // Closing must not wait on a slow reader: what is left in the socket goes out in the
  // background, or, when output has failed, is dropped at once.
  if (!abortive) socket_->shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  socket_->set_option(asio::socket_base::linger(abortive, 0), ec);
  ec.clear();
  socket_->close(ec);
  if (ec) {
    log_("error closing connection: {}", ec.message());
    return;
  }
  log_("connection closed");
}

void client::retire() {
  context_->Remove(this);
  socket_.reset();
  readTimer_.reset();
  writeTimer_.reset();
  wake_.reset();
  writerDone_.reset();
  room_.reset();
  telnet_.reset();
  const threads::MutexLock lock(mu_);
  retired_ = true;
  queue_ = std::string();
  executor_ = asio::any_io_executor();
}

std::optional<Error> client::Error() const {
  const threads::MutexLock lock(mu_);
  return err_;
}

bool client::ok() const {
  const threads::MutexLock lock(mu_);
  return !err_.has_value();
}

void client::Stop() {
  const threads::MutexLock lock(mu_);
  if (retired_) return;
  recordLocked({Kind::stopping, "server stopping", true});
  asio::post(executor_, [self = shared_from_this()] { self->endRead(); });
}

void client::Abort() {
  const threads::MutexLock lock(mu_);
  if (retired_) return;
  cutOutputLocked();
}

void client::cutOutputLocked() {
  writeFailed_ = true;
  queue_.clear();
  asio::post(executor_, [self = shared_from_this()] {
    if (self->writeCancel_.slot().has_handler()) {
      self->writeCancel_.emit(asio::cancellation_type::terminal);
    }
    self->endRead();
  });
}

void client::record(comms::Error error) {
  const threads::MutexLock lock(mu_);
  recordLocked(std::move(error));
}

void client::recordLocked(comms::Error error) {
  if (!err_.has_value()) err_ = std::move(error);
}

void client::endRead() {
  if (readCancel_.slot().has_handler()) readCancel_.emit(asio::cancellation_type::total);
  if (readerWaiting_ && room_.has_value()) room_->cancel();
}

std::string client::networkError(std::string_view op, std::string_view what) const {
  return fmt::format("{} tcp {}->{}: {}", op, local_, remote_, what);
}

void client::logError(const comms::Error& error) const {
  switch (error.kind) {
    case Kind::endOfInput:
      log_("connection error: connection dropped by remote client");
      return;
    case Kind::frontendClosed:
    case Kind::stopping:
      log_("{}", error.text);
      return;
    case Kind::timeout:
    case Kind::noLease:
    case Kind::network:
      break;
  }
  std::string text = error.text;
  if (!config::Server.LogClient) {
    // The whole address first, then its host alone wherever else it shows.
    for (const std::string& address : {remote_, remoteHost_}) {
      if (address.empty()) continue;
      for (auto at = text.find(address); at != std::string::npos; at = text.find(address, at + 3)) {
        text.replace(at, address.size(), "???");
      }
    }
  }
  log_("connection error: {}", text);
}

}  // namespace comms
