#include "comms/client.h"

#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "comms/colour.h"
#include "comms/web_wire.h"
#include "text/fold.h"

namespace comms {
namespace {

using Kind = ConnectionError::Kind;

// What marks the end of a prompt for a telnet client.
constexpr std::string_view telnetGA = "\xFF\xF9";
constexpr std::string_view telnetEOR = "\xFF\xEF";
// A batch buffer larger than this is given back once written, so that one burst of output
// does not stay with an idle connection.
constexpr std::size_t keptCapacity = 16 * 1024;

}  // namespace

has::WriteResult client::Write(std::string_view bytes) {
  // A screen reader's deliveries caused by others carry no prompt, so no end-of-prompt mark.
  return send(bytes, Prompted(), false);
}

has::WriteResult client::send(std::string_view bytes, bool prompt, bool farewell) {
  if (bytes.empty()) return {};
  std::string out = text::Fold(bytes, columns_.load(std::memory_order_relaxed));
  if (!colour_.load(std::memory_order_relaxed)) out = StripEscapes(out);
  if (web_) {
    out = web::TextFrames(out, prompt);
  } else if (telnetOn_) {
    // Only text that is not UTF-8 can hold the byte to escape.
    if (out.find('\xFF') != std::string::npos) out = EscapeIAC(out);
    if (prompt) out.append(eor_.load(std::memory_order_relaxed) ? telnetEOR : telnetGA);
  }
  std::string error;
  if (!enqueue(out, farewell, error)) return {0, std::move(error)};
  return {bytes.size(), {}};
}

bool client::enqueue(std::string_view out, bool farewell, std::string& error) {
  const threads::MutexLock lock(mu_);
  if (retired_ || (closed_ && !farewell)) {
    error = "connection closed";
    return false;
  }
  // Handed over to a new process: what follows is not this process's to send.
  if (handedOver_) return true;
  // After a permanent error output is dropped without one.
  if (err_.has_value() && !err_->temporary) return false;
  if (writeFailed_) {
    error = err_.has_value() ? err_->text : "connection closed";
    return false;
  }
  if (queue_.size() + inFlight_ + out.size() > outputBound) {
    // A client this far behind is not reading: nothing more is written to it, not even the
    // farewells, and it closes as idle at once instead of when the write deadline passes.
    recordLocked({Kind::timeout, networkError("write", "i/o timeout"), true});
    cutOutputLocked();
    error = err_->text;
    return false;
  }
  if (queue_.empty()) oldest_ = Clock::now();
  queue_.append(out);
  wakeWriterLocked();
  return true;
}

void client::sendRaw(std::string&& bytes, Telnet::Compression marks) {
  const threads::MutexLock lock(mu_);
  if (retired_ || handedOver_ || writeFailed_ || (err_.has_value() && !err_->temporary)) return;
  if (queue_.size() + inFlight_ + bytes.size() > outputBound) return;
  if (queue_.empty()) oldest_ = Clock::now();
  if (marks.from != std::string::npos) queueMarks_.from = queue_.size() + marks.from;
  if (marks.until != std::string::npos) queueMarks_.until = queue_.size() + marks.until;
  queue_.append(bytes);
  wakeWriterLocked();
}

void client::wakeWriterLocked() {
  if (!writerIdle_) return;
  writerIdle_ = false;
  boost::asio::post(executor_, [self = shared_from_this()] {
    if (self->wake_.has_value()) self->wake_->cancel();
  });
}

bool client::pack(std::string_view batch, Telnet::Compression marks, std::string& wire) {
  const auto part = [&](std::string_view bytes) {
    if (!deflate_.Active()) {
      wire.append(bytes);
      return true;
    }
    return deflate_.Pack(bytes, wire);
  };
  std::size_t at = 0;
  if (marks.from != std::string::npos) {
    if (!part(batch.substr(0, marks.from))) return false;
    at = marks.from;
    if (!deflate_.Start()) return false;
  }
  if (marks.until != std::string::npos && marks.until >= at) {
    if (!part(batch.substr(at, marks.until - at)) || !deflate_.Finish(wire)) return false;
    at = marks.until;
  }
  return part(batch.substr(at));
}

boost::asio::awaitable<void> client::writer(std::shared_ptr<client> /*self*/) {
  std::string batch;
  std::string wire;  // the batch compressed
  bool failed = false;
  for (;;) {
    Clock::time_point oldest;
    Telnet::Compression marks;
    bool sleep = false;
    {
      const threads::MutexLock lock(mu_);
      inFlight_ = 0;
      if (writeFailed_) {
        queue_.clear();
        queueMarks_ = {};
      }
      if (queue_.empty()) {
        failed = writeFailed_;
        if (closed_) break;
        writerIdle_ = true;
        sleep = true;
      } else {
        batch.swap(queue_);
        marks = std::exchange(queueMarks_, {});
        inFlight_ = batch.size();
        oldest = oldest_;
      }
    }
    if (sleep) {
      boost::system::error_code ec;
      wake_->expires_at(Clock::time_point::max());
      co_await wake_->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
      continue;
    }
    bool written = true;
    if (!deflate_.Active() && marks.from == std::string::npos) {
      written = co_await writeAll(batch, oldest + context_->writeTimeout);
    } else if (pack(batch, marks, wire)) {
      written = co_await writeAll(wire, oldest + context_->writeTimeout);
    } else {
      record({Kind::network, "mccp: compression failed", false});
      endRead();
      written = false;
    }
    batch.clear();
    if (batch.capacity() > keptCapacity) batch = std::string();
    wire.clear();
    if (wire.capacity() > keptCapacity) wire = std::string();
    if (!written) {
      const threads::MutexLock lock(mu_);
      writeFailed_ = true;
    }
    if (readerWaiting_) room_->cancel();
  }
  // The farewells went out compressed; the stream ends after them, so that the client sees
  // all of them.
  if (deflate_.Active() && deflate_.Finish(wire) && !failed) {
    static_cast<void>(co_await writeAll(wire, Clock::now() + context_->writeTimeout));
  }
  writerFinished_ = true;
  writerDone_->cancel();
  if (readerWaiting_) room_->cancel();
}

boost::asio::awaitable<bool> client::writeAll(std::string_view batch, Clock::time_point deadline) {
  ++writeGen_;
  writeTimedOut_ = false;
  writeTimer_->expires_at(deadline);
  writeTimer_->async_wait(
      [self = shared_from_this(), gen = writeGen_](boost::system::error_code e) {
        if (e || gen != self->writeGen_) return;
        self->writeTimedOut_ = true;
        if (self->writeCancel_.slot().has_handler()) {
          self->writeCancel_.emit(boost::asio::cancellation_type::terminal);
        }
      });
  boost::system::error_code ec;
  std::size_t done = 0;
  while (done < batch.size()) {
    if (writeTimedOut_ || Clock::now() >= deadline) {
      writeTimedOut_ = true;
      break;
    }
    done += co_await transport_->WriteSome(batch.substr(done), writeCancel_.slot(), ec);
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

void client::cutOutputLocked() {
  writeFailed_ = true;
  queue_.clear();
  queueMarks_ = {};
  boost::asio::post(executor_, [self = shared_from_this()] {
    if (self->writeCancel_.slot().has_handler()) {
      self->writeCancel_.emit(boost::asio::cancellation_type::terminal);
    }
    self->endRead();
  });
}

}  // namespace comms
