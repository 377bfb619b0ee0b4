// The client: every thread runs an event loop of its own with its share of the connections,
// and each connection is a coroutine on it. Nothing on the path of a command is shared between
// threads: each thread keeps its own counters and histograms, reads into one buffer of its
// own (a connection waits until its socket is readable and then reads without blocking, so
// 10,000 idle connections hold no read buffers), and the main thread adds everything up once
// the threads have ended. The only shared state is touched during the login phase.
//
// Every co_await stands alone in a statement, its result in a named local: GCC 12 resumes the
// wrong frame after some co_awaits inside conditions and co_return expressions.

#include "client.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "answers.h"
#include "histogram.h"
#include "protocols.h"
#include "scanner.h"
#include "web_link.h"

namespace loadgen {
namespace {

using boost::asio::awaitable;
using boost::asio::use_awaitable;
using tcp = boost::asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::size_t readRoom = 64 * 1024;
// Slow readers get a small receive buffer, so that their windows fill soon.
constexpr int slowReceiveBuffer = 4096;

std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

Clock::time_point at(std::int64_t ns) {
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

std::int64_t nanos(double seconds) {
  return static_cast<std::int64_t>(std::llround(seconds * 1e9));
}

bool within(std::int64_t t, std::int64_t from, std::int64_t to) {
  return t >= from && t < to;
}

// splitmix64: a fast generator for each thread's phases and gaps.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A uniform number in [0, 1).
double unitRandom(std::uint64_t& state) {
  return static_cast<double>(nextRandom(state) >> 11) * 0x1.0p-53;
}

struct Account {
  std::string id;
  std::string password;
};

enum class Mode : std::uint8_t { game, raw, logins };

// What a step of the dialogue ended with.
enum class Said : std::uint8_t { goal, inUse, badPassword, refused, closed };

struct Refusal {
  std::string_view text;
  Said said;
};

// The server's answers that end a login or an account creation, as a player sees them.
constexpr Refusal refusals[] = {
    {"Acount is already logged in", Said::inUse},
    {"Acount ID or password is incorrect", Said::badPassword},
    {"problem with your account", Said::refused},
    {"is not available", Said::refused},
    {"too short", Said::refused},
    {"must only contain", Said::refused},
    {"do not match", Said::refused},
    {"Please specify male or female", Said::refused},
    {"Invalid option", Said::refused},
    {"cancelled", Said::refused},
};

// The menu's only refusal, apart: what the game says first is free text.
constexpr Refusal menuRefusals[] = {{"Invalid option", Said::refused}};

constexpr std::string_view busyTexts[] = {"too busy", "Too many repeat connections"};

struct Counters {
  std::uint64_t connected = 0;
  std::uint64_t connectErrors = 0;
  std::uint64_t logins = 0;
  std::uint64_t inGame = 0;
  std::uint64_t sent = 0;
  std::uint64_t completed = 0;
  std::uint64_t skipped = 0;
  std::uint64_t unsolicited = 0;
  std::uint64_t withoutToken = 0;
  std::uint64_t timeouts = 0;
  std::uint64_t inUse = 0;
  std::uint64_t badPassword = 0;
  std::uint64_t refused = 0;
  std::uint64_t failures = 0;
  std::uint64_t disconnects = 0;
  std::uint64_t busy = 0;
  std::uint64_t slowDisconnects = 0;
  std::uint64_t bytesReceived = 0;  // in the measured window, as they came off the wire
  std::uint64_t bytesInflated = 0;  // the same, once inflated (--mccp)

  void Add(const Counters& o) {
    bytesReceived += o.bytesReceived;
    bytesInflated += o.bytesInflated;
    connected += o.connected;
    connectErrors += o.connectErrors;
    logins += o.logins;
    inGame += o.inGame;
    sent += o.sent;
    completed += o.completed;
    skipped += o.skipped;
    unsolicited += o.unsolicited;
    withoutToken += o.withoutToken;
    timeouts += o.timeouts;
    inUse += o.inUse;
    badPassword += o.badPassword;
    refused += o.refused;
    failures += o.failures;
    disconnects += o.disconnects;
    busy += o.busy;
    slowDisconnects += o.slowDisconnects;
  }
};

// What the whole run shares. Constant once the threads run, except the atomics and the list
// of created accounts, which only the login phase touches.
struct Run {
  explicit Run(const Options& o) : opt(o) {}

  const Options& opt;
  Mode mode = Mode::game;
  tcp::endpoint endpoint;
  std::vector<Command> mix;
  std::vector<Account> accounts;  // from --accounts-from
  std::string runId;
  std::uint64_t runTag = 0;  // names the run in every token
  int total = 0;             // connections, slow readers included
  std::int64_t launch = 0;
  std::atomic<int> settled{0};
  std::atomic<int> inGame{0};
  std::atomic<std::int64_t> lastReady{0};
  std::mutex createdMu;
  std::vector<Account> created;
};

struct Worker;

struct Conn {
  Conn(Worker& worker, boost::asio::io_context& ctx, std::uint32_t n, bool slowReader,
       std::string t)
      : w(worker), sock(ctx), timer(ctx), number(n), slow(slowReader), tag(std::move(t)) {}

  Worker& w;
  tcp::socket sock;
  boost::asio::steady_timer timer;
  const std::uint32_t number;
  const bool slow;
  const std::string tag;  // of the tokens of its commands
  PromptScanner scan;
  std::string text;  // what the dialogue has said since its last step
  bool collect = false;
  // In the game: every delivery goes to `answers`. In the dialogue they are only counted.
  bool matching = false;
  // The last read emptied the socket and nothing but reads waited since: the next read
  // waits for readiness at once. Otherwise a read is tried first, since a readiness event
  // that came while no read was waiting is not reported again.
  bool drained = false;
  bool closing = false;  // closed by us: what fails next is no error
  bool timedOut = false;
  bool failed = false;  // the failure is counted
  bool inGame = false;
  bool writerDone = false;
  // The oldest answer awaited since then, for the timeout; 0 when none is.
  std::int64_t waitingSince = 0;
  boost::system::error_code lastError;
  std::uint32_t mixAt = 0;
  Answers answers;
  std::uint64_t unread = 0;            // commands a slow reader has sent
  std::string line;                    // the command being sent
  std::unique_ptr<Inflater> inflater;  // with --mccp
  std::string inflated;                // what the last read meant
  std::unique_ptr<WebLink> web;        // with --web, over `sock`
  std::string webBytes;                // what the last frame amounts to over telnet
  bool waking = false;                 // the writer's last line is on its way: nobody else writes
};

struct Worker {
  Worker(Run& r, unsigned index)
      : run(r),
        ctx(1),
        buf(new char[readRoom]),
        gate(ctx, Clock::time_point::max()),
        random(std::random_device{}() ^ (std::uint64_t{index} << 32)) {}

  Run& run;
  boost::asio::io_context ctx;
  std::unique_ptr<char[]> buf;
  boost::asio::steady_timer gate;
  std::vector<std::unique_ptr<Conn>> conns;
  std::uint64_t random;
  bool went = false;
  int live = 0;
  std::int64_t t0 = 0;
  std::int64_t measureStart = 0;
  std::int64_t measureEnd = 0;
  bool noted = false;
  Counters n;
  Histogram rtt;
  Histogram lag;
  Histogram login;

  // The first problem of a thread goes to standard error, so that a run that fails says why.
  void note(std::string_view what, const boost::system::error_code& ec) {
    if (noted) return;
    noted = true;
    std::fprintf(stderr, "loadgen: %.*s: %s\n", static_cast<int>(what.size()), what.data(),
                 ec.message().c_str());
  }
};

// Starts `task` on the worker's loop; an exception out of it counts as an error.
void spawn(Worker& w, awaitable<void> task) {
  boost::asio::co_spawn(w.ctx, std::move(task), [&w](const std::exception_ptr& e) {
    if (!e) return;
    ++w.n.failures;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      std::fprintf(stderr, "loadgen: %s\n", x.what());
    } catch (...) {
      std::fputs("loadgen: unknown exception\n", stderr);
    }
  });
}

void closeConn(Conn& c) {
  c.closing = true;
  boost::system::error_code ec;
  c.sock.close(ec);
  c.timer.cancel();
}

// The connection ended without us closing it: counted once, by why.
void failure(Conn& c) {
  if (c.failed) return;
  if (c.timedOut) {
    c.failed = true;
    ++c.w.n.timeouts;
    return;
  }
  if (c.closing) return;
  c.failed = true;
  if (c.slow && c.inGame) {
    ++c.w.n.slowDisconnects;
  } else {
    ++c.w.n.disconnects;
  }
}

void tally(Conn& c, Said said) {
  Counters& n = c.w.n;
  switch (said) {
    case Said::goal:
      break;
    case Said::inUse:
      ++n.inUse;
      break;
    case Said::badPassword:
      ++n.badPassword;
      break;
    case Said::refused:
      ++n.refused;
      break;
    case Said::closed:
      failure(c);
      break;
  }
}

// The server leaves Nagle's algorithm on, so a second write of its (the marker's answer after
// the command's) waits until the first is acknowledged, and the kernel delays an
// acknowledgement up to 40 ms while it has nothing to send with it. Linux forgets this option
// after a while, so it is set again after every read.
void acknowledgeAtOnce(Conn& c) {
  const int one = 1;
  setsockopt(c.sock.native_handle(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

// A delivery that came at `at` to a player in the game: a round trip when it holds the token
// of a command awaited, counted in the measured window.
void receive(Conn& c, const Delivery& d, std::int64_t at) {
  Worker& w = c.w;
  const Answers::Outcome outcome = c.answers.Receive(d);
  const bool measured = within(at, w.measureStart, w.measureEnd);
  if (outcome.answered) {
    if (within(outcome.sentAt, w.measureStart, w.measureEnd))
      w.rtt.Record(static_cast<std::uint64_t>(at - outcome.sentAt));
    if (measured) ++w.n.completed;
  }
  if (!measured) return;
  w.n.unsolicited += outcome.unsolicited;
  w.n.withoutToken += outcome.withoutToken;
}

// Hands what a read brought to the scanner; answers the prompts that ended in it.
std::size_t scanRead(Conn& c, std::string_view got) {
  std::size_t prompts = 0;
  if (c.matching) {
    const std::int64_t at = now();
    if (!c.w.run.opt.delayedAck) acknowledgeAtOnce(c);
    c.scan.Scan(got, nullptr, [&c, &prompts, at](const Delivery& d) {
      ++prompts;
      receive(c, d, at);
    });
  } else {
    prompts += c.scan.Feed(got, c.collect ? &c.text : nullptr);
  }
  return prompts;
}

// readPrompts over the WebSocket: frame by frame until one ends a prompt.
awaitable<int> readWebPrompts(Conn& c) {
  std::size_t prompts = 0;
  while (prompts == 0) {
    const boost::system::error_code ec = co_await c.web->Read(c.webBytes);
    if (ec) {
      c.lastError = ec;
      co_return -1;
    }
    if (c.matching && within(now(), c.w.measureStart, c.w.measureEnd)) {
      c.w.n.bytesReceived += c.webBytes.size();
      c.w.n.bytesInflated += c.webBytes.size();
    }
    prompts += scanRead(c, c.webBytes);
  }
  co_return static_cast<int>(prompts);
}

// Reads until at least one prompt has ended and nothing more is waiting. Answers how many
// prompts ended, or -1 once the connection is closed or has failed. While `matching`, each
// delivery goes to receive() with the time of the read that ended it.
awaitable<int> readPrompts(Conn& c) {
  if (c.web) {
    const int prompts = co_await readWebPrompts(c);
    co_return prompts;
  }
  char* const buf = c.w.buf.get();
  std::size_t prompts = 0;
  bool readable = !c.drained;
  boost::system::error_code ec;
  for (;;) {
    if (!readable) {
      co_await c.sock.async_wait(tcp::socket::wait_read,
                                 boost::asio::redirect_error(use_awaitable, ec));
      if (ec) break;
    }
    const std::size_t got = c.sock.read_some(boost::asio::buffer(buf, readRoom), ec);
    if (ec == boost::asio::error::would_block) {
      ec.clear();
      if (prompts > 0) break;
      readable = false;
      continue;
    }
    if (ec) break;
    std::span<const char> data(buf, got);
    if (c.inflater != nullptr) {
      c.inflated.clear();
      if (!c.inflater->Unpack(data, c.inflated)) {
        ec = boost::asio::error::invalid_argument;
        break;
      }
      data = c.inflated;
    }
    if (c.matching && within(now(), c.w.measureStart, c.w.measureEnd)) {
      c.w.n.bytesReceived += got;
      c.w.n.bytesInflated += data.size();
    }
    prompts += scanRead(c, {data.data(), data.size()});
    // A full buffer may have left more behind.
    readable = got == readRoom;
    if (!readable && prompts > 0) break;
  }
  if (ec) {
    c.lastError = ec;
    c.drained = false;
    co_return -1;
  }
  c.drained = true;
  co_return static_cast<int>(prompts);
}

enum class Sent : std::uint8_t { done, blocked, failed };

// Sends as much of `line` past `done` as the socket takes now.
Sent trySend(Conn& c, std::string_view line, std::size_t& done) {
  while (done < line.size()) {
    boost::system::error_code ec;
    const std::size_t n =
        c.sock.send(boost::asio::buffer(line.data() + done, line.size() - done), 0, ec);
    if (ec == boost::asio::error::would_block) return Sent::blocked;
    if (ec) {
      c.lastError = ec;
      return Sent::failed;
    }
    done += n;
  }
  return Sent::done;
}

// Sends the rest of `line` as the socket takes it; false when the connection failed.
awaitable<bool> sendRest(Conn& c, std::string_view line, std::size_t done) {
  c.drained = false;
  for (;;) {
    boost::system::error_code ec;
    co_await c.sock.async_wait(tcp::socket::wait_write,
                               boost::asio::redirect_error(use_awaitable, ec));
    if (ec) {
      c.lastError = ec;
      co_return false;
    }
    switch (trySend(c, line, done)) {
      case Sent::done:
        co_return true;
      case Sent::failed:
        co_return false;
      case Sent::blocked:
        break;
    }
  }
}

awaitable<bool> sendLine(Conn& c, std::string_view line) {
  if (c.web) {
    const boost::system::error_code sent = co_await c.web->Send(line);
    c.lastError = sent;
    co_return !sent;
  }
  std::size_t done = 0;
  switch (trySend(c, line, done)) {
    case Sent::done:
      co_return true;
    case Sent::failed:
      co_return false;
    case Sent::blocked:
      break;
  }
  const bool sent = co_await sendRest(c, line, done);
  co_return sent;
}

// Reads the dialogue until a prompt follows `goal` (any prompt, when empty) or one of
// `refusing` (none where the server's text is free: the greeting, the game).
awaitable<Said> expect(Conn& c, std::string_view goal,
                       std::span<const Refusal> refusing = refusals) {
  c.collect = true;
  c.waitingSince = now();
  Said said = Said::goal;
  for (;;) {
    const int prompts = co_await readPrompts(c);
    if (prompts < 0) {
      for (const std::string_view busy : busyTexts) {
        if (c.text.find(busy) != std::string::npos) ++c.w.n.busy;
      }
      said = Said::closed;
      break;
    }
    const auto refusal = std::find_if(refusing.begin(), refusing.end(), [&](const Refusal& r) {
      return c.text.find(r.text) != std::string::npos;
    });
    if (refusal != refusing.end()) {
      said = refusal->said;
      break;
    }
    if (goal.empty() || c.text.find(goal) != std::string::npos) break;
  }
  c.waitingSince = 0;
  c.text.clear();
  co_return said;
}

// Sends one line of the dialogue and reads the answer.
awaitable<Said> say(Conn& c, std::string line, std::string_view goal,
                    std::span<const Refusal> refusing = refusals) {
  line.append(lineEnd);
  const bool sent = co_await sendLine(c, line);
  if (!sent) co_return Said::closed;
  const Said said = co_await expect(c, goal, refusing);
  co_return said;
}

// Character names are letters only: the number in letters, Loada, Loadb, ... Loadaa.
std::string nameFor(std::uint64_t number) {
  std::string letters;
  for (std::uint64_t k = number + 1; k > 0; k /= 26) {
    --k;
    letters.push_back(static_cast<char>('a' + k % 26));
  }
  std::reverse(letters.begin(), letters.end());
  return "Load" + letters;
}

std::string hex(std::uint64_t value) {
  std::array<char, 17> out{};
  std::snprintf(out.data(), out.size(), "%016" PRIx64, value);
  return out.data();
}

// Which account a connection uses on its `cycle`-th login: its own number, or, with accounts
// from a file, the accounts whose position is its number modulo the connections, in turn, so
// that no two connections share one.
std::uint64_t accountFor(const Conn& c, std::uint64_t cycle) {
  const Run& run = c.w.run;
  const auto total = static_cast<std::uint64_t>(run.total);
  if (run.accounts.empty()) return c.number + cycle * total;
  const std::uint64_t own = (run.accounts.size() - c.number + total - 1) / total;
  return c.number + (cycle % own) * total;
}

// The lines that create account `number`, each with what the server says next.
struct CreationStep {
  std::string line;
  std::string_view goal;
};

std::vector<CreationStep> creationSteps(const Account& account, std::uint64_t number) {
  return {
      {"", "new account ID"},
      {account.id, "Enter a password"},
      {account.password, "password again"},
      {account.password, "name for your character"},
      {nameFor(number), "male or female"},
      {number % 2 == 0 ? "m" : "f", "Select an option:"},
  };
}

// Leads the connection through the login, or the creation of account `number`, to the menu.
awaitable<Said> logIn(Conn& c, std::uint64_t number) {
  Run& run = c.w.run;
  Said said = co_await expect(c, "Enter your account ID", {});
  if (said != Said::goal) co_return said;
  if (!run.accounts.empty()) {
    const Account& known = run.accounts[number];
    said = co_await say(c, known.id, "Enter the password");
    if (said == Said::goal) said = co_await say(c, known.password, "Select an option:");
    co_return said;
  }
  Account created{"loadgen-" + run.runId + "-" + std::to_string(number),
                  "pw-" + hex(nextRandom(c.w.random))};
  const std::vector<CreationStep> steps = creationSteps(created, number);
  for (const CreationStep& step : steps) {
    said = co_await say(c, step.line, step.goal);
    if (said != Said::goal) co_return said;
  }
  const std::lock_guard lock(run.createdMu);
  run.created.push_back(std::move(created));
  co_return Said::goal;
}

awaitable<bool> connect(Conn& c) {
  Worker& w = c.w;
  c.closing = false;
  c.timedOut = false;
  c.failed = false;
  c.inGame = false;
  c.matching = false;
  c.scan = PromptScanner(c.tag);
  c.text.clear();
  c.web.reset();
  boost::system::error_code ec;
  c.sock.open(w.run.endpoint.protocol(), ec);
  if (!ec) c.sock.set_option(tcp::no_delay(true), ec);
  if (!ec && c.slow)
    c.sock.set_option(boost::asio::socket_base::receive_buffer_size(slowReceiveBuffer), ec);
  if (!ec) {
    c.waitingSince = now();
    co_await c.sock.async_connect(w.run.endpoint, boost::asio::redirect_error(use_awaitable, ec));
    c.waitingSince = 0;
  }
  if (!ec) c.sock.non_blocking(true, ec);
  if (!ec && w.run.opt.web) {
    c.web = std::make_unique<WebLink>(c.sock);
    c.waitingSince = now();
    const boost::system::error_code opened =
        co_await c.web->Open(w.run.opt.host + ":" + std::to_string(w.run.opt.port));
    ec = opened;
    c.waitingSince = 0;
  }
  if (ec) {
    if (c.timedOut) {
      ++w.n.timeouts;
    } else {
      ++w.n.connectErrors;
      w.note("connect", ec);
    }
    c.failed = true;
    closeConn(c);
    co_return false;
  }
  ++w.n.connected;
  c.drained = false;
  co_return true;
}

// Waits for the connection's turn under --connect-rate.
awaitable<void> startTurn(Conn& c) {
  const Run& run = c.w.run;
  if (run.opt.connectRate <= 0) co_return;
  c.timer.expires_at(at(run.launch + nanos(c.number / run.opt.connectRate)));
  boost::system::error_code ec;
  co_await c.timer.async_wait(boost::asio::redirect_error(use_awaitable, ec));
}

// Connects, logs in and enters the game; true once the player is in it.
awaitable<bool> arrive(Conn& c) {
  Worker& w = c.w;
  const std::int64_t begin = now();
  const bool connected = co_await connect(c);
  if (!connected) co_return false;
  if (const std::string telnet = Negotiation(w.run.opt); !telnet.empty()) {
    if (w.run.opt.mccp) c.inflater = std::make_unique<Inflater>();
    if (!co_await sendLine(c, telnet)) {
      failure(c);
      closeConn(c);
      co_return false;
    }
  }
  if (w.run.mode != Mode::raw) {
    Said said = co_await logIn(c, accountFor(c, 0));
    if (said == Said::goal) {
      ++w.n.logins;
      w.login.Record(static_cast<std::uint64_t>(now() - begin));
      // The first prompt after the menu's 1 comes from inside the game.
      said = co_await say(c, "1", "", menuRefusals);
    }
    if (said != Said::goal) {
      tally(c, said);
      closeConn(c);
      co_return false;
    }
  }
  c.collect = false;
  c.inGame = true;
  c.matching = true;
  ++w.n.inGame;
  const std::int64_t ready = now();
  std::int64_t last = w.run.lastReady.load(std::memory_order_relaxed);
  while (last < ready && !w.run.lastReady.compare_exchange_weak(last, ready)) {
  }
  w.run.inGame.fetch_add(1, std::memory_order_relaxed);
  co_return true;
}

// Puts the next command of the mix, with its token, into the connection's line; answers its
// number and whether the connection may send it (false: too many await their answers).
bool nextCommand(Conn& c, std::int64_t at, std::uint64_t& number) {
  if (c.answers.Full()) return false;
  const std::vector<Command>& mix = c.w.run.mix;
  const Command& command = mix[c.mixAt++ % mix.size()];
  number = c.answers.Send(at, command.plain);
  command.Line(c.tag, number, c.line);
  return true;
}

// Sends the connection's line; false when the connection failed.
awaitable<bool> sendCommand(Conn& c) {
  if (c.web) {
    const bool sent = co_await sendLine(c, c.line);
    co_return sent;
  }
  std::size_t done = 0;
  Sent s = trySend(c, c.line, done);
  if (s == Sent::blocked) {
    const bool rest = co_await sendRest(c, c.line, done);
    s = rest ? Sent::done : Sent::failed;
  }
  co_return s == Sent::done;
}

// Closed loop: the next command goes as soon as the last one is answered.
awaitable<bool> closedLoop(Conn& c) {
  Worker& w = c.w;
  for (;;) {
    if (now() >= w.measureEnd) co_return true;
    std::uint64_t number = 0;
    nextCommand(c, now(), number);
    const bool ok = co_await sendCommand(c);
    if (!ok) break;
    const std::int64_t sent = now();
    c.answers.Sent(number, sent);
    c.waitingSince = sent;
    int prompts = 0;
    while (prompts >= 0 && c.answers.Waiting()) prompts = co_await readPrompts(c);
    c.waitingSince = 0;
    if (prompts < 0) break;
    if (within(sent, w.measureStart, w.measureEnd)) ++w.n.sent;
  }
  failure(c);
  co_return false;
}

// The sending half of the open loop: commands at the schedule of --rate, answered or not.
awaitable<void> writer(Conn& c) {
  Worker& w = c.w;
  const Options& opt = w.run.opt;
  const double gap = opt.rate > 0 ? 1e9 / opt.rate : 0;
  boost::system::error_code ec;
  std::int64_t next = w.t0 + static_cast<std::int64_t>(unitRandom(w.random) * gap);
  while (opt.rate > 0 && next < w.measureEnd) {
    c.timer.expires_at(at(next));
    co_await c.timer.async_wait(boost::asio::redirect_error(use_awaitable, ec));
    if (ec || c.closing || c.timedOut || c.failed) break;
    const std::int64_t due = next;
    next += opt.poisson ? static_cast<std::int64_t>(-std::log1p(-unitRandom(w.random)) * gap)
                        : static_cast<std::int64_t>(gap);
    const std::int64_t before = now();
    std::uint64_t number = 0;
    if (!nextCommand(c, before, number)) {
      ++w.n.skipped;
      continue;
    }
    if (c.waitingSince == 0) c.waitingSince = before;
    const bool ok = co_await sendCommand(c);
    if (!ok) break;
    const std::int64_t sent = now();
    // Unless the answer came while the last bytes waited to go out.
    c.answers.Sent(number, sent);
    if (within(due, w.measureStart, w.measureEnd))
      w.lag.Record(static_cast<std::uint64_t>(before - due));
    if (within(sent, w.measureStart, w.measureEnd)) ++w.n.sent;
  }
  if (!c.closing && !c.failed && !c.timedOut) {
    // Nobody leaves before the end, where the others' farewells would reach the measured.
    c.timer.expires_at(at(w.measureEnd));
    co_await c.timer.async_wait(boost::asio::redirect_error(use_awaitable, ec));
  }
  c.writerDone = true;
  if (c.web) {
    // A WebSocket whose read is cancelled is done for, so the reader is woken by the prompt
    // that answers an empty line instead (after the measured time: it counts nowhere).
    if (c.closing || c.failed || c.timedOut) co_return;
    c.waking = true;
    const bool woken = co_await sendLine(c, lineEnd);
    c.waking = false;
    if (!woken) c.sock.cancel(ec);
    co_return;
  }
  // Nothing left to answer: wake the reader so that it ends too.
  if (!c.answers.Waiting()) c.sock.cancel(ec);
}

// Open loop: a writer sends at its schedule, and this reader hands every delivery to the
// connection's answers.
awaitable<bool> openLoop(Conn& c) {
  Worker& w = c.w;
  c.writerDone = false;
  spawn(w, writer(c));
  bool ok = true;
  while (!(c.writerDone && !c.answers.Waiting())) {
    const int prompts = co_await readPrompts(c);
    if (prompts < 0) {
      if (c.writerDone && c.lastError == boost::asio::error::operation_aborted && !c.timedOut &&
          !c.closing) {
        continue;
      }
      ok = false;
      break;
    }
    c.waitingSince = c.answers.OldestSent();
  }
  c.waitingSince = 0;
  // A WebSocket takes one write at a time: leave() waits for the writer's last.
  boost::asio::steady_timer pause(w.ctx);
  while (c.waking) {
    pause.expires_after(std::chrono::milliseconds(1));
    boost::system::error_code ec;
    co_await pause.async_wait(boost::asio::redirect_error(use_awaitable, ec));
  }
  if (!ok) {
    failure(c);
    closeConn(c);
  }
  co_return ok;
}

// A slow reader: sends commands at --slow-rate and never reads, until the end of the run
// closes it.
awaitable<void> slowReader(Conn& c) {
  Worker& w = c.w;
  const std::vector<Command>& mix = w.run.mix;
  const double gap = 1e9 / w.run.opt.slowRate;
  std::int64_t next = w.t0 + static_cast<std::int64_t>(unitRandom(w.random) * gap);
  boost::system::error_code ec;
  while (next < w.measureEnd && !c.closing) {
    c.timer.expires_at(at(next));
    co_await c.timer.async_wait(boost::asio::redirect_error(use_awaitable, ec));
    if (ec || c.closing) break;
    next += static_cast<std::int64_t>(gap);
    mix[c.mixAt++ % mix.size()].Line(c.tag, c.unread++, c.line);
    const bool sent = co_await sendLine(c, c.line);
    if (!sent) {
      failure(c);
      break;
    }
  }
}

// Back to the menu and out; the server closes the connection after the 0.
awaitable<void> leave(Conn& c) {
  if (c.w.run.mode == Mode::raw) co_return;
  c.matching = false;
  c.text.clear();
  const Said said = co_await say(c, "QUIT", "Select an option:", {});
  if (said != Said::goal) {
    tally(c, said);
    co_return;
  }
  c.closing = true;
  const bool sent = co_await sendLine(c, std::string("0").append(lineEnd));
  if (!sent) co_return;
  c.waitingSince = now();
  for (int prompts = 0; prompts >= 0;) prompts = co_await readPrompts(c);
  c.waitingSince = 0;
  if (c.timedOut) failure(c);
}

void finish(Conn& c) {
  closeConn(c);
  --c.w.live;
}

// One player of a game or raw run, from its connection to its leaving.
awaitable<void> player(Conn& c) {
  Worker& w = c.w;
  const Options& opt = w.run.opt;
  co_await startTurn(c);
  const bool ready = co_await arrive(c);
  w.run.settled.fetch_add(1, std::memory_order_relaxed);
  if (!ready) {
    finish(c);
    co_return;
  }
  if (!w.went) {
    boost::system::error_code ec;
    co_await w.gate.async_wait(boost::asio::redirect_error(use_awaitable, ec));
  }
  c.drained = false;
  c.mixAt = static_cast<std::uint32_t>(nextRandom(w.random) % w.run.mix.size());
  if (c.slow) {
    co_await slowReader(c);
  } else {
    bool ok = false;
    if (opt.closedLoop) {
      ok = co_await closedLoop(c);
    } else {
      ok = co_await openLoop(c);
    }
    if (ok) co_await leave(c);
  }
  finish(c);
}

// One connection of a logins-only run: logs in over and over until the end.
awaitable<void> cycler(Conn& c) {
  Worker& w = c.w;
  co_await startTurn(c);
  boost::system::error_code ec;
  for (std::uint64_t cycle = 0; now() < w.measureEnd; ++cycle) {
    const std::int64_t begin = now();
    Said said = Said::closed;
    const bool connected = co_await connect(c);
    if (connected) said = co_await logIn(c, accountFor(c, cycle));
    if (said == Said::goal) {
      const std::int64_t end = now();
      if (within(end, w.measureStart, w.measureEnd)) {
        ++w.n.logins;
        w.login.Record(static_cast<std::uint64_t>(end - begin));
      }
      c.closing = true;
      const bool sent = co_await sendLine(c, std::string("0").append(lineEnd));
      if (sent) {
        c.waitingSince = now();
        for (int prompts = 0; prompts >= 0;) prompts = co_await readPrompts(c);
        c.waitingSince = 0;
        if (c.timedOut) failure(c);
      }
    } else if (connected) {
      tally(c, said);
    }
    closeConn(c);
    if (said != Said::goal) {
      // A failing server is not hammered in a tight loop.
      c.timer.expires_after(std::chrono::milliseconds(10));
      co_await c.timer.async_wait(boost::asio::redirect_error(use_awaitable, ec));
    }
  }
  finish(c);
}

// Closes every connection whose answer is overdue; runs until the thread's work is done.
awaitable<void> watchdog(Worker& w) {
  boost::asio::steady_timer tick(w.ctx);
  const std::int64_t limit = nanos(w.run.opt.timeout);
  const auto period =
      std::chrono::milliseconds(std::clamp<std::int64_t>(limit / 10'000'000, 10, 250));
  boost::system::error_code ec;
  while (!w.went || w.live > 0) {
    tick.expires_after(period);
    co_await tick.async_wait(boost::asio::redirect_error(use_awaitable, ec));
    const std::int64_t t = now();
    for (const std::unique_ptr<Conn>& c : w.conns) {
      if (c->waitingSince == 0 || c->timedOut || t - c->waitingSince <= limit) continue;
      c->timedOut = true;
      c->sock.close(ec);
      c->timer.cancel();
    }
  }
}

// Closes the slow readers at the end of the measured time; they would never drain.
awaitable<void> closeSlowReaders(Worker& w) {
  boost::asio::steady_timer end(w.ctx, at(w.measureEnd));
  boost::system::error_code ec;
  co_await end.async_wait(boost::asio::redirect_error(use_awaitable, ec));
  for (const std::unique_ptr<Conn>& c : w.conns) {
    if (c->slow) closeConn(*c);
  }
}

// Runs on each worker's thread: the measured phase starts at t0 plus the warm-up.
void go(Worker& w, std::int64_t t0) {
  const Options& opt = w.run.opt;
  w.went = true;
  w.t0 = t0;
  w.measureStart = t0 + nanos(opt.warmup);
  w.measureEnd = w.measureStart + nanos(opt.duration);
  w.gate.cancel();
  if (opt.slowReaders > 0) spawn(w, closeSlowReaders(w));
}

// Reading and writing the accounts file.

std::string accountsPath(const std::string& dir) {
  return dir + "/accounts.txt";
}

bool readAccounts(const std::string& dir, std::vector<Account>& out) {
  std::ifstream in(accountsPath(dir));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    if (line.empty() || line.front() == '#' || space == std::string::npos) continue;
    out.push_back({line.substr(0, space), line.substr(space + 1)});
  }
  return true;
}

void writeCreated(Run& run) {
  const std::lock_guard lock(run.createdMu);
  if (run.created.empty()) return;
  const std::string path = accountsPath(run.opt.accountsTo);
  std::error_code made;
  std::filesystem::create_directories(run.opt.accountsTo, made);
  std::ofstream out(path, std::ios::app);
  for (const Account& a : run.created) out << a.id << ' ' << a.password << '\n';
  out.flush();
  if (!out) {
    std::fprintf(stderr, "loadgen: cannot write %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "loadgen: %zu new accounts added to %s\n", run.created.size(),
                 path.c_str());
  }
  run.created.clear();
}

std::string base36(std::uint64_t v) {
  std::string out;
  do {
    out.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    v /= 36;
  } while (v > 0);
  std::reverse(out.begin(), out.end());
  return out;
}

// Output: one "name: value" line each.

void put(const char* name, const std::string& value) {
  std::printf("%s: %s\n", name, value.c_str());
}

void put(const char* name, std::uint64_t value) {
  std::printf("%s: %" PRIu64 "\n", name, value);
}

std::string fixed(double value, int decimals) {
  std::array<char, 64> out{};
  std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
  return out.data();
}

std::string micros(double ns, bool known) {
  return known ? fixed(ns / 1e3, 1) : "n/a";
}

std::string millis(double ns, bool known) {
  return known ? fixed(ns / 1e6, 3) : "n/a";
}

std::string sendModel(const Options& opt) {
  if (opt.loginsOnly) return "n/a";
  if (opt.closedLoop) return "closed-loop";
  if (opt.rate <= 0) return "none (players stay)";
  return std::string(opt.poisson ? "poisson" : "evenly spaced") + ", " + fixed(opt.rate, 3) +
         " per second per player";
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) {
    if (!out.empty()) out += ',';
    out += s;
  }
  return out;
}

bool resolve(Run& run) {
  boost::system::error_code ec;
  const boost::asio::ip::address address = boost::asio::ip::make_address(run.opt.host, ec);
  if (!ec) {
    run.endpoint = tcp::endpoint(address, run.opt.port);
    return true;
  }
  boost::asio::io_context ctx;
  tcp::resolver resolver(ctx);
  const auto found = resolver.resolve(run.opt.host, std::to_string(run.opt.port), ec);
  if (ec || found.empty()) {
    std::fprintf(stderr, "loadgen: cannot resolve %s: %s\n", run.opt.host.c_str(),
                 ec.message().c_str());
    return false;
  }
  run.endpoint = found.begin()->endpoint();
  return true;
}

}  // namespace

int RunClient(const Options& opt) {
  Run run(opt);
  run.mode = opt.loginsOnly ? Mode::logins : opt.raw ? Mode::raw : Mode::game;
  run.total = opt.connections + (run.mode == Mode::game ? opt.slowReaders : 0);
  for (const std::string& command : opt.mix) run.mix.push_back(Compile(command, opt.marker));
  if (!resolve(run)) return 2;

  if (!opt.accountsFrom.empty()) {
    if (!readAccounts(opt.accountsFrom, run.accounts)) {
      std::fprintf(stderr, "loadgen: cannot read %s\n", accountsPath(opt.accountsFrom).c_str());
      return 2;
    }
    if (run.accounts.size() < static_cast<std::size_t>(run.total)) {
      std::fprintf(stderr, "loadgen: %s lists %zu accounts, the run needs %d\n",
                   accountsPath(opt.accountsFrom).c_str(), run.accounts.size(), run.total);
      return 2;
    }
  }

  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (static_cast<std::uint64_t>(run.total) + 64 > files.rlim_cur) {
    std::fprintf(stderr, "loadgen: %d connections need more files than the limit of %" PRIu64 "\n",
                 run.total, static_cast<std::uint64_t>(files.rlim_cur));
    return 2;
  }

  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  run.runId = base36(static_cast<std::uint64_t>(
                  std::chrono::duration_cast<std::chrono::seconds>(wall).count())) +
              base36(static_cast<std::uint64_t>(getpid()) % 1296);
  run.runTag = (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();

  const int threads = std::max(1, std::min(opt.threads, run.total));
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < threads; ++i) {
    workers.push_back(std::make_unique<Worker>(run, static_cast<unsigned>(i)));
  }
  for (int i = 0; i < run.total; ++i) {
    Worker& w = *workers[static_cast<std::size_t>(i % threads)];
    w.conns.push_back(std::make_unique<Conn>(w, w.ctx, static_cast<std::uint32_t>(i),
                                             i >= opt.connections,
                                             MakeTag(run.runTag, static_cast<std::uint64_t>(i))));
  }

  run.launch = now();
  for (const std::unique_ptr<Worker>& w : workers) {
    if (run.mode == Mode::logins) {
      w->went = true;
      w->t0 = run.launch;
      w->measureStart = run.launch + nanos(opt.warmup);
      w->measureEnd = w->measureStart + nanos(opt.duration);
    }
    w->live = static_cast<int>(w->conns.size());
    for (const std::unique_ptr<Conn>& c : w->conns) {
      spawn(*w, run.mode == Mode::logins ? cycler(*c) : player(*c));
    }
    spawn(*w, watchdog(*w));
  }
  std::vector<std::thread> running;
  for (const std::unique_ptr<Worker>& w : workers) {
    running.emplace_back([&ctx = w->ctx] { ctx.run(); });
  }

  double loginSeconds = 0;
  if (run.mode != Mode::logins) {
    std::int64_t shown = run.launch;
    while (run.settled.load() < run.total) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (now() - shown >= 1'000'000'000) {
        shown = now();
        std::fprintf(stderr, "loadgen: %d of %d connections in the game\n", run.inGame.load(),
                     run.total);
      }
    }
    const std::int64_t last = run.lastReady.load();
    loginSeconds = last > run.launch ? static_cast<double>(last - run.launch) / 1e9 : 0;
    std::fprintf(stderr,
                 "loadgen: %d of %d connections in the game after %.3f s; measuring %.3f s after "
                 "%.3f s of warm-up\n",
                 run.inGame.load(), run.total, loginSeconds, opt.duration, opt.warmup);
    writeCreated(run);
    const std::int64_t t0 = now() + 10'000'000;
    for (const std::unique_ptr<Worker>& w : workers) {
      boost::asio::post(w->ctx, [&worker = *w, t0] { go(worker, t0); });
    }
  }
  for (std::thread& t : running) t.join();
  writeCreated(run);

  Counters n;
  Histogram rtt;
  Histogram lag;
  Histogram login;
  for (const std::unique_ptr<Worker>& w : workers) {
    n.Add(w->n);
    rtt.Merge(w->rtt);
    lag.Merge(w->lag);
    login.Merge(w->login);
  }

  const bool logins = run.mode == Mode::logins;
  const bool commands = !logins;
  // An answer without its token makes the round trips of its neighbours unreliable.
  const std::uint64_t errors = n.connectErrors + n.timeouts + n.inUse + n.badPassword + n.refused +
                               n.failures + n.withoutToken;
  const bool failed = errors > 0 || n.disconnects > 0;

  put("mode", std::string(logins ? "logins-only" : run.mode == Mode::raw ? "raw" : "game"));
  put("target", opt.host + ":" + std::to_string(opt.port));
  put("wire", std::string(opt.web ? "websocket" : "telnet"));
  put("threads", static_cast<std::uint64_t>(threads));
  put("connections", static_cast<std::uint64_t>(opt.connections));
  put("slow_readers", static_cast<std::uint64_t>(run.mode == Mode::game ? opt.slowReaders : 0));
  put("accounts", run.mode == Mode::raw      ? std::string("none")
                  : opt.accountsFrom.empty() ? "created, added to " + accountsPath(opt.accountsTo)
                                             : "from " + accountsPath(opt.accountsFrom));
  put("send_model", sendModel(opt));
  put("mix", logins ? std::string("n/a") : joined(opt.mix));
  put("marker", logins ? std::string("n/a") : opt.marker);
  put("warmup_seconds", fixed(opt.warmup, 3));
  put("duration_seconds", fixed(opt.duration, 3));
  put("connections_made", n.connected);
  put("connect_errors", n.connectErrors);
  put("logins", n.logins);
  const bool loggedIn = run.mode != Mode::raw && n.logins > 0;
  const double loginWindow = logins ? opt.duration : loginSeconds;
  put("login_seconds", run.mode == Mode::game ? fixed(loginSeconds, 3) : std::string("n/a"));
  put("logins_per_second", loggedIn && loginWindow > 0
                               ? fixed(static_cast<double>(n.logins) / loginWindow, 1)
                               : std::string("n/a"));
  put("login_p50_ms", millis(static_cast<double>(login.Quantile(0.5)), loggedIn));
  put("login_p99_ms", millis(static_cast<double>(login.Quantile(0.99)), loggedIn));
  put("login_max_ms", millis(static_cast<double>(login.Max()), loggedIn));
  put("in_game", n.inGame);
  put("commands_sent", n.sent);
  put("commands_completed", n.completed);
  put("commands_per_second",
      commands ? fixed(static_cast<double>(n.completed) / opt.duration, 1) : std::string("n/a"));
  const bool timed = rtt.Count() > 0;
  put("rtt_samples", rtt.Count());
  put("rtt_mean_us", micros(rtt.Mean(), timed));
  put("rtt_min_us", micros(static_cast<double>(rtt.Min()), timed));
  put("rtt_p50_us", micros(static_cast<double>(rtt.Quantile(0.5)), timed));
  put("rtt_p90_us", micros(static_cast<double>(rtt.Quantile(0.9)), timed));
  put("rtt_p99_us", micros(static_cast<double>(rtt.Quantile(0.99)), timed));
  put("rtt_p99.9_us", micros(static_cast<double>(rtt.Quantile(0.999)), timed));
  put("rtt_max_us", micros(static_cast<double>(rtt.Max()), timed));
  const bool lagged = lag.Count() > 0;
  put("send_lag_p99_us", micros(static_cast<double>(lag.Quantile(0.99)), lagged));
  put("send_lag_max_us", micros(static_cast<double>(lag.Max()), lagged));
  put("sends_skipped", n.skipped);
  put("protocols", std::string(opt.gmcp && opt.mccp ? "gmcp,mccp"
                               : opt.gmcp           ? "gmcp"
                               : opt.mccp           ? "mccp"
                                                    : "none"));
  put("bytes_per_command",
      n.completed > 0
          ? fixed(static_cast<double>(n.bytesReceived) / static_cast<double>(n.completed), 1)
          : std::string("n/a"));
  put("inflated_bytes_per_command",
      n.completed > 0 && opt.mccp
          ? fixed(static_cast<double>(n.bytesInflated) / static_cast<double>(n.completed), 1)
          : std::string("n/a"));
  put("unsolicited_deliveries", n.unsolicited);
  put("answers_without_token", n.withoutToken);
  put("timeouts", n.timeouts);
  put("refused_in_use", n.inUse);
  put("refused_password", n.badPassword);
  put("refused_other", n.refused);
  put("errors", errors);
  put("unexpected_disconnects", n.disconnects);
  put("busy_disconnects", n.busy);
  put("slow_reader_disconnects", n.slowDisconnects);
  put("result", std::string(failed ? "failed" : "ok"));
  std::fflush(stdout);
  return failed ? 1 : 0;
}

}  // namespace loadgen
