/*
 * Carries one connection from its lease to its teardown. process spawns the writer, starts the
 * front end unless an error is already recorded, runs the read loop and then close, which lets the
 * front end go, queues the farewells, waits for the writer and gives up the transport and timers.
 * The error slot steers all of this: the first error recorded stays, and it picks the farewell,
 * the log line and whether a lease goes back. The slot and the closing flags are guarded by mu_,
 * because Stop and Abort may come from other threads.
 */
#include "comms/client.h"

#include <exception>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "comms/clean.h"
#include "comms/metrics.h"
#include "comms/redact.h"
#include "comms/status.h"
#include "config/config.h"
#include "frontend/frontend.h"

namespace comms {
namespace {

using Kind = ConnectionError::Kind;

// This text and busyText switch to red and don't switch back; byeText, which close sends after
// either, ends with the reset.
constexpr std::string_view idleText = "\033[31m\nIdle connection terminated by server.\n";
constexpr std::string_view busyText =
    "\033[31m\nServer too busy. Please come back in a short while.\n";
constexpr std::string_view byeText = "\033[33m\nBye bye...\n\n\033[0m";
// What a failure report shows in place of the stack: by the time the exception reaches the
// connection's boundary, the stack it was thrown from is gone.
constexpr std::string_view noStackTrace = "(no stack trace)";

// Rethrowing is the only way to get at the exception's type. `failure` must not be null; both
// callers test it first.
std::string whatOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

std::shared_ptr<client> client::newClient(std::unique_ptr<Transport> transport, std::uint64_t seq,
                                          std::shared_ptr<Context> context) {
  // A client that got no lease is returned all the same, with noLeaseError in its slot, so that
  // process can still send it the busy text and close it.
  auto c = std::make_shared<client>(key{}, std::move(transport), seq, std::move(context));
  c->leaseAcquire();
  return c;
}

// Members are initialised in the order the class declares them: ends_ and kind_ read the
// `transport` parameter before transport_ moves it away, and executor_ reads transport_ after
// that. Reordering the declarations could dereference a null pointer.
client::client(key, std::unique_ptr<Transport> transport, std::uint64_t seq,
               std::shared_ptr<Context> context)
    : context_(std::move(context)),
      log_(logging::NewConn(seq)),
      ends_(transport->Ends()),
      kind_(transport->Kind()),
      web_(kind_ == TransportKind::web),
      telnetOn_(config::Server.Telnet && !web_),
      seq_(seq),
      transport_(std::move(transport)),
      pace_(config::Server.CommandRate, config::Server.CommandBurst),
      executor_(transport_->Executor()) {
  const boost::asio::any_io_executor ex = transport_->Executor();
  readTimer_.emplace(ex);
  writeTimer_.emplace(ex);
  wake_.emplace(ex);
  writerDone_.emplace(ex);
  room_.emplace(ex);
  if (telnetOn_) {
    telnet_ = std::make_unique<Telnet>(static_cast<int>(termColumns), ServerStatus, true);
  }
  CountConnection(connectionKind(), 1);
}

client::~client() = default;

boost::asio::any_io_executor client::Executor() const {
  const threads::MutexLock lock(mu_);
  return executor_;
}

void client::leaseAcquire() {
  if (!context_->leases.TryAcquire()) record(noLeaseError);
}

void client::leaseRelease() {
  context_->leases.Release();
}

boost::asio::awaitable<void> client::process(std::shared_ptr<client> self) {
  const boost::asio::any_io_executor ex = co_await boost::asio::this_coro::executor;
  boost::asio::co_spawn(ex, writer(self), [](const std::exception_ptr&) {});
  std::exception_ptr failure;
  try {
    if (ok()) start();
    co_await readLoop();
  } catch (...) {
    // The exception is kept for later because a coroutine may not co_await inside a catch handler,
    // and close has to be awaited after a failure too.
    failure = std::current_exception();
  }
  if (failure != nullptr && !config::Debug.Panic) {
    log_("CLIENT PANICKED:");
    log_("{}: {}", whatOf(failure), noStackTrace);
    failure = nullptr;
  }
  std::exception_ptr closing = co_await close();
  // A failure of the read loop outranks one met while closing.
  if (failure == nullptr) failure = closing;
  // With Debug.Panic the failure leaves the io thread and ends the process with its report.
  if (failure != nullptr) std::rethrow_exception(failure);
}

void client::start() {
  if (resume_.has_value()) return resume();
  if (telnet_ != nullptr) {
    telnet_->Start();
    takeTelnetOutput();
  }
  fe_ = frontend::frontend::New(log_, shared_from_this());
  if (config::Server.LogClient) log_("connection from {}", ends_.remote);
  const answeringScope own(*this);
  if (const frontend::Error* e = fe_->Parse(""); e != nullptr) {
    record({Kind::frontendClosed, std::string(e->text), e->temporary});
  }
}

boost::asio::awaitable<std::exception_ptr> client::close() {
  // Copied once, so an error recorded during the close, such as a write time-out, changes neither
  // the farewell nor the lease decision below.
  const std::optional<ConnectionError> err = Error();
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
    // The front end was handed a shared pointer to this client, which owns it in turn; resetting
    // it here, even after closeFrontend threw, keeps the two from holding each other alive.
    fe_.reset();
    if (failure != nullptr && !config::Debug.Panic) {
      log_("CLIENT PANICKED:");
      log_("{}: {}", whatOf(failure), noStackTrace);
      failure = nullptr;
    }
  }
  {
    const threads::MutexLock lock(mu_);
    // Set only after the front end has closed, so that its last output is still accepted; from
    // here on only sends marked as farewells are.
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
    boost::system::error_code ec;
    // This timer never runs out by itself: the wait ends when it is cancelled, and redirect_error
    // puts that code in `ec` instead of throwing. Testing writerFinished_ first avoids waiting for
    // a writer that has already ended.
    writerDone_->expires_at(Clock::time_point::max());
    co_await writerDone_->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  }
  closeTransport();
  // noLeaseError is recorded before the client is handed out, so no earlier error can hide it, and
  // finding it here means there is no lease to give back.
  if (!noLease) leaseRelease();
  // Whatever a failure left unread may hold a password.
  Wipe(raw_.data(), raw_.size());
  Wipe(data_.data(), data_.size());
  Wipe(line_.data(), line_.size());
  retire();
  co_return failure;
}

void client::closeFrontend() {
  const frontend::frontend::Left left = fe_->Close();
  CountLeaving(left == frontend::frontend::Left::saved,
               left == frontend::frontend::Left::saveFailed);
  // The saved and saveFailed tallies in the context count only players who leave while the server
  // is stopping.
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

void client::closeTransport() {
  bool abortive = false;
  {
    const threads::MutexLock lock(mu_);
    abortive = writeFailed_;
  }
  // Closing must not wait on a slow reader: what is left goes out in the background, or,
  // when output has failed, is dropped at once.
  if (const boost::system::error_code ec = transport_->Close(abortive)) {
    log_("error closing connection: {}", ec.message());
    return;
  }
  log_("connection closed");
}

void client::retire() {
  CountConnection(connectionKind(), -1);
  context_->Remove(this);
  transport_.reset();
  readTimer_.reset();
  writeTimer_.reset();
  wake_.reset();
  writerDone_.reset();
  room_.reset();
  telnet_.reset();
  // retired_ is set and executor_ emptied under one lock, so Stop on another thread either posts
  // to a live executor or sees retired_ and returns.
  const threads::MutexLock lock(mu_);
  retired_ = true;
  queue_ = std::string();
  executor_ = boost::asio::any_io_executor();
}

std::optional<ConnectionError> client::Error() const {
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
  // endRead belongs on the executor, so it is posted there; the captured shared pointer keeps the
  // client alive until it runs.
  boost::asio::post(executor_, [self = shared_from_this()] { self->endRead(); });
}

void client::Abort() {
  const threads::MutexLock lock(mu_);
  if (retired_) return;
  cutOutputLocked();
}

void client::record(ConnectionError error) {
  const threads::MutexLock lock(mu_);
  recordLocked(std::move(error));
}

void client::recordLocked(ConnectionError error) {
  // A client that timed out and is then stopped keeps the time-out, and so still gets the idle
  // text.
  if (!err_.has_value()) err_ = std::move(error);
}

std::string client::networkError(std::string_view op, std::string_view what) const {
  return fmt::format("{} tcp {}->{}: {}", op, ends_.local, ends_.remote, what);
}

// An end of input gets a fixed text and the two orderly endings their own text alone; the rest get
// a prefix, as in "connection error: Server Full".
void client::logError(const ConnectionError& error) const {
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
  // The whole address first, then its host alone wherever else it shows.
  const std::string text =
      config::Server.LogClient ? error.text : Redact(error.text, {ends_.remote, ends_.remoteHost});
  log_("connection error: {}", text);
}

}  // namespace comms
