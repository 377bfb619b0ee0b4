#pragma once
// client: one accepted connection. It holds a player lease, reads input lines with an idle
// time-out, cleans each line and hands it to its front end at the connection's pace, writes
// output folded to the terminal width, and closes with the right farewells and log lines. With
// Server.Telnet it speaks telnet to MUD clients: it hides passwords, marks the end of every
// prompt, folds to the width the client reports, learns the client's name and abilities
// (logging the name once), tells MUD listings about the server, and compresses what it sends
// to a client that asks (MCCP2). The bytes travel over a Transport.
//
// Output never waits on the network: Write folds the bytes, appends them to the client's
// bounded output queue and returns; the client's writer drains the queue, one write in flight
// at a time, so the bytes of two Writes never interleave. Output not written within the write
// time-out, or a queue that passes outputBound, records a write time-out, which closes the
// client as idle; nothing more is written to a client that has stopped reading.
//
// The implementation is in four files: client.cpp (its life and close), client_input.cpp
// (reading, pacing and handing lines over), client_output.cpp (the output queue and writer) and
// client_handover.cpp (a restart's freeze, export and resumption).
//
// Internal to comms. Threads: the read loop and the writer are coroutines on the transport's
// executor (its event loop's, which one thread runs, so its handlers never run at once). The
// transport, the timers, the front end and the telnet state are touched only there, one step at
// a time; an input line runs its command on the thread that read it, and HideInput comes from
// the front end there too. Write, Error, ok, Stop and Abort may be called from any thread: the
// error slot and the output queue are guarded by mu_. A client is shared (it is the writer of
// its front end and of every Player attribute made for it) and may outlive its connection: once
// closed, Write writes nothing and answers an error, and the client holds no network object any
// more, so it may even outlive the server.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/steady_timer.hpp>

#include "attr/thing.h"
#include "comms/context.h"
#include "comms/deflate.h"
#include "comms/handover.h"
#include "comms/metrics.h"
#include "comms/pace.h"
#include "comms/telnet.h"
#include "comms/transport.h"
#include "frontend/input.h"
#include "has/player.h"
#include "log/connection.h"
#include "threads/mutex.h"

namespace frontend {
class frontend;
}  // namespace frontend

namespace comms {

// The width all output is folded to, unless a telnet client reports its own.
inline constexpr std::ptrdiff_t termColumns = 80;
// The socket receive buffer and the longest input line accepted, line feed included.
inline constexpr std::size_t inputBuffer = frontend::maxInputLine;
// How long output may wait to be written.
inline constexpr std::chrono::seconds writeTimeout{10};
// The most output a client may have waiting, in bytes.
inline constexpr std::size_t outputBound = 64 * 1024;
// With this much output waiting, the client's next input line waits until the writer has
// made room: a client's own commands never overflow its queue, only what others send it.
inline constexpr std::size_t outputPace = 16 * 1024;

// What a client's error slot holds. Temporary errors (time-outs, the front end's close, no
// lease, a stop) still let the farewells out; after a permanent one (the end of the input, a
// broken connection) output is dropped.
struct ConnectionError {
  enum class Kind {
    timeout,         // a read or write deadline passed, or the output queue overflowed
    endOfInput,      // the client closed its side
    frontendClosed,  // the dialogue ended
    noLease,         // the server is full
    stopping,        // the server is stopping
    network,         // any other failure of the connection
  };
  Kind kind;
  std::string text;
  bool temporary;
};

// The error of a client that found no lease free.
inline const ConnectionError noLeaseError{ConnectionError::Kind::noLease, "Server Full", true};

class client final : public has::Writer, public std::enable_shared_from_this<client> {
  struct key {};

 public:
  // A client of `transport` (whose executor must never run two handlers at once) with the
  // sequence number `seq`: takes a lease, recording noLeaseError when none is free. Nothing is
  // written yet; process starts the front end.
  static std::shared_ptr<client> newClient(std::unique_ptr<Transport> transport, std::uint64_t seq,
                                           std::shared_ptr<Context> context);
  client(key, std::unique_ptr<Transport> transport, std::uint64_t seq,
         std::shared_ptr<Context> context);
  ~client() override;
  client(const client&) = delete;
  client& operator=(const client&) = delete;

  // The whole life of the connection, on the client's executor: greets, reads until the error
  // slot holds an error, then closes. `self` is this client, kept alive meanwhile.
  boost::asio::awaitable<void> process(std::shared_ptr<client> self);

  // The executor the client runs on; empty once the client has closed.
  boost::asio::any_io_executor Executor() const EXCLUDES(mu_);

  // has::Writer
  // Queues `bytes` (folded; for telnet, escaped and marked as a prompt) and returns at once:
  // the bytes taken, or an error once the client is closed or its output has failed. After a
  // permanent error output is dropped without one.
  has::WriteResult Write(std::string_view bytes) override;
  // Called by the front end, on the client's executor, around a password prompt.
  void HideInput(bool hidden) override;
  // Out-of-band data (GMCP, or the web wire's data frames, which take every package) and
  // colour (client_data.cpp).
  bool WantsData(std::string_view package) const override;
  void SendData(std::string_view package, std::string_view json) override;
  void SetColour(bool on) override;
  bool Prompted() const override;

  // The error slot: the first error recorded, or none.
  std::optional<ConnectionError> Error() const EXCLUDES(mu_);
  bool ok() const EXCLUDES(mu_);

  // The server is stopping: the read loop ends and the client closes as usual.
  void Stop() EXCLUDES(mu_);
  // Drops the output still waiting, so that a closing client ends now.
  void Abort() EXCLUDES(mu_);

  // The restart (client_handover.cpp). Callable on any thread; each callback runs once, on the
  // client's executor (or at once for a client already closed).
  // Stops reading after the line running now: `parked` once the read loop waits, or once the
  // client has closed.
  void Freeze(std::function<void()> parked) EXCLUDES(mu_);
  // Reads again (the input the freeze kept first) and writes what is written from now on.
  void Thaw() EXCLUDES(mu_);
  // A frozen client's player, if it is in the game, and its account (null and empty otherwise),
  // for the restart to save.
  using Playing = std::function<void(attr::ThingPtr player, std::string account)>;
  void PlayerInGame(Playing done) EXCLUDES(mu_);
  // Once a frozen client's output has drained (a compressed stream finished): its record and
  // socket (nothing for a client closed or one that cannot move: a TLS client is told to
  // reconnect and closed). From then on until Thaw nothing more is written to it.
  using Exported = std::function<void(std::optional<handover::Connection>, int socket)>;
  void Export(Exported done) EXCLUDES(mu_);
  // Before process: the client carries on from `record` (a restart's new process) instead of
  // greeting.
  void ResumeFrom(handover::Connection record);

 private:
  using Clock = std::chrono::steady_clock;

  // Life and close (client.cpp).
  void leaseAcquire();
  void leaseRelease();
  void start();
  // Answers a failure to pass on under Debug.Panic.
  boost::asio::awaitable<std::exception_ptr> close();
  void closeFrontend();
  void closeTransport();
  void retire() EXCLUDES(mu_);
  ConnectionKind connectionKind() const;
  void record(ConnectionError error) EXCLUDES(mu_);
  void recordLocked(ConnectionError error) REQUIRES(mu_);
  std::string networkError(std::string_view op, std::string_view what) const;
  void logError(const ConnectionError& error) const;

  // Input (client_input.cpp).
  boost::asio::awaitable<void> readLoop();
  boost::asio::awaitable<void> consume(std::span<char> data);
  // Waits until the line read may run: the output queue has room and the input pace allows
  // it. False when the connection failed or the server began to stop meanwhile: the line is
  // not run.
  boost::asio::awaitable<bool> waitToRun();
  // Sleeps on room_ until `until`, or until the writer or a stop wakes it.
  boost::asio::awaitable<void> waitOnRoom(Clock::time_point until);
  void parse(std::size_t length);
  void takeTelnetOutput();
  // The width a web page reported, folded to as NAWS's is (client_web.cpp).
  void takeWebColumns();
  void hideWebInput(bool hidden);
  // Makes the read loop stop waiting for input; on the executor.
  void endRead();

  // The restart (client_handover.cpp), on the executor.
  // Waits while frozen; false when the client failed meanwhile.
  boost::asio::awaitable<void> parkWhileFrozen();
  // The read loop has ended: a freeze waits for it no longer.
  void readEnded();
  // Starts the front end where the old process's record says.
  void resume();
  boost::asio::awaitable<void> exportWhenDrained(Exported done);
  handover::Connection record() const;

  // Data and colour (client_data.cpp).
  // Marks the client's own input line as running on this thread while it lives.
  class answeringScope {
   public:
    explicit answeringScope(const client& c);
    ~answeringScope();
    answeringScope(const answeringScope&) = delete;
    answeringScope& operator=(const answeringScope&) = delete;

   private:
    const client* before_;
  };
  // Mirrors what the telnet state says of GMCP and the client's abilities for other threads.
  void takeTelnetAbilities();

  // Output (client_output.cpp).
  // Queues output: folded, and for telnet escaped and, for a prompt, marked. Farewells go
  // out after the client has closed to everyone else.
  has::WriteResult send(std::string_view bytes, bool prompt, bool farewell) EXCLUDES(mu_);
  // Queues `out` as it is: false when the client is closed or its output failed or overflowed
  // (the error in `error`).
  bool enqueue(std::string_view out, bool farewell, std::string& error) EXCLUDES(mu_);
  // Queues bytes as they are (telnet negotiation), with where in them compression starts or
  // ends.
  void sendRaw(std::string&& bytes, Telnet::Compression marks = {}) EXCLUDES(mu_);
  // What of `batch` goes on the wire: compressed from marks.from (or throughout, while a
  // stream runs), the stream finished at marks.until; false when zlib fails.
  bool pack(std::string_view batch, Telnet::Compression marks, std::string& wire);
  boost::asio::awaitable<void> writer(std::shared_ptr<client> self);
  boost::asio::awaitable<bool> writeAll(std::string_view batch, Clock::time_point deadline);
  void wakeWriterLocked() REQUIRES(mu_);
  // Drops the output waiting and cuts the write in flight; the read loop ends too.
  void cutOutputLocked() REQUIRES(mu_);

  // Constant after construction.
  const std::shared_ptr<Context> context_;
  const logging::Conn log_;
  const Endpoints ends_;
  const TransportKind kind_;
  const bool web_;  // speaks the web wire (web_wire.h) instead of plain text or telnet
  const bool telnetOn_;
  const std::uint64_t seq_;

  // Touched only on the executor.
  std::unique_ptr<Transport> transport_;
  // room_ wakes a line waiting to run: for output room, or for its turn under the pace.
  std::optional<boost::asio::steady_timer> readTimer_, writeTimer_, wake_, writerDone_, room_;
  boost::asio::cancellation_signal readCancel_, writeCancel_;
  std::uint64_t readGen_ = 0, writeGen_ = 0;
  bool readTimedOut_ = false, writeTimedOut_ = false;
  bool writerFinished_ = false;
  bool readerWaiting_ = false;  // a line waits on room_
  InputPace pace_;
  Clock::time_point lineDeadline_;
  std::unique_ptr<frontend::frontend> fe_;
  std::unique_ptr<Telnet> telnet_;
  // The writer's, holding a stream while the client has compression on.
  Deflate deflate_;
  std::array<char, inputBuffer> raw_{};   // bytes as read
  std::array<char, inputBuffer> data_{};  // the data bytes among them, for telnet
  std::array<char, inputBuffer> line_{};  // the line being put together
  std::size_t have_ = 0;                  // bytes of line_ in use
  bool discarding_ = false;               // skipping the rest of a line too long
  bool clientNamed_ = false;              // the client's name (TTYPE) has been logged
  bool abilitiesTaken_ = false;           // the client's MTTS field has been applied

  // The restart's, on the executor.
  bool frozen_ = false;
  bool readDone_ = false;
  std::function<void()> parked_;                // told once the read loop waits
  std::string kept_;                            // input read but not run since the freeze
  std::optional<handover::Connection> resume_;  // what a new process carries on from

  // What Write reads on any thread, mirrored from the telnet state.
  std::atomic<int> columns_{static_cast<int>(termColumns)};
  std::atomic<bool> eor_{false};
  std::atomic<std::uint32_t> gmcpWants_{0};
  // Colour off strips every escape sequence from the text; an explicit choice (SetColour)
  // outweighs the default the client's abilities give.
  std::atomic<bool> colour_{true};
  std::atomic<bool> colourChosen_{false};
  std::atomic<bool> screenReader_{false};

  mutable threads::Mutex mu_;
  std::optional<ConnectionError> err_ GUARDED_BY(mu_);
  std::string queue_ GUARDED_BY(mu_);         // output not yet handed to the writer
  Clock::time_point oldest_ GUARDED_BY(mu_);  // when the first byte of queue_ came
  std::size_t inFlight_ GUARDED_BY(mu_) = 0;  // bytes the writer is writing
  // Where in queue_ compression starts and ends (npos: nowhere), for the writer, which alone
  // touches deflate_. The bound counts bytes before compression.
  Telnet::Compression queueMarks_ GUARDED_BY(mu_);
  bool writerIdle_ GUARDED_BY(mu_) = false;   // the writer sleeps until woken
  bool writeFailed_ GUARDED_BY(mu_) = false;  // nothing more will be written
  bool closed_ GUARDED_BY(mu_) = false;       // only farewells are written
  bool retired_ GUARDED_BY(mu_) = false;      // the connection is gone
  bool handedOver_ GUARDED_BY(mu_) = false;   // exported: another process writes now
  // The executor, for waking the writer from other threads; let go on retiring, since it
  // must not outlive its io_context and the client may.
  boost::asio::any_io_executor executor_ GUARDED_BY(mu_);
};

}  // namespace comms
