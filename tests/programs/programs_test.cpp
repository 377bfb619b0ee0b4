// The built programs, run as a user runs them.

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <utility>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

// POSIX leaves it to the program to declare this variable. Child copies it, so that started
// programs inherit the environment of the test run.
extern char** environ;

namespace {

using ::testing::HasSubstr;
using testing_support::TempDir;

// How long anything may take before a test gives up on it: only a hang runs into it.
constexpr std::chrono::seconds hangGuard{60};

// Waits until `done` holds, looking again every few milliseconds; false after the hang guard.
template <typename Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + hangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A program ended by a signal has no exit status and keeps -1, which is how a test tells a killed
// server from one that stopped by itself.
struct Outcome {
  int status = -1;  // exit status, or -1
  std::string out, err;
};

// A started program with its standard input, output and error on pipes.
class Child {
 public:
  // Starts argv[0], which must be a full path because posix_spawn does not search PATH. Entries in
  // `env` come on top of the inherited environment. A failed start is reported as a test failure
  // and leaves pid_ at -1.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) ADD_FAILURE() << "pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child keeps only the copies on 0, 1 and 2. If it also held in[1], the write end of its
    // own input, it would never see that input end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> environment = env;
    for (char** e = environ; *e != nullptr; ++e) {
      // A prefix test: rfind from position 0 can only match at the start. The tester's own
      // BRENMOR_DIR is dropped, so a program sees just the one a test passes in.
      if (std::string(*e).rfind("BRENMOR_DIR=", 0) != 0) environment.emplace_back(*e);
    }
    // Pointers are taken only once `environment` is complete, since a growing vector moves its
    // strings and would leave them dangling.
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. While it held out[1] or err[1], reading would never
    // reach end of file and Finish would not return.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    // Still positive when a failed ASSERT left the test before Finish. The child is then killed
    // and reaped, so no server outlives its test.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_}) {
      if (fd >= 0) close(fd);
    }
  }

  // Sends the whole input in one write and closes the pipe, so the program sees end of input. Call
  // it at most once. Output is not read meanwhile, so the input should be small enough to fit the
  // pipe.
  void WriteInput(const std::string& s) {
    if (::write(in_, s.data(), s.size()) != static_cast<ssize_t>(s.size())) ADD_FAILURE();
    close(in_);
    in_ = -1;
  }

  // Reads output until `done` holds for what standard error holds; false if the program
  // closes its output first or the hang guard passes.
  template <typename Done>
  bool WaitForErrorMatching(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + hangGuard;
    while (!done(run_.err)) {
      if (std::chrono::steady_clock::now() > deadline || !pump(100)) return false;
    }
    return true;
  }
  bool WaitForError(const std::string& text) {
    return WaitForErrorMatching(
        [&](const std::string& err) { return err.find(text) != std::string::npos; });
  }
  // Reads whatever output is there, without waiting: a program whose pipes are full would
  // stop at its next log line.
  void ReadAvailable() { pump(0); }

  // Closes the input, drains both pipes to their end and only then reaps the child. Waiting first
  // could hang, because a program blocked on a full pipe never exits. There is no overall time
  // limit: a quiet second only makes pump return true again.
  Outcome Finish() {
    if (in_ >= 0) {
      close(in_);
      in_ = -1;
    }
    while (pump(1000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor does not signal a process id that may since
    // belong to another process.
    pid_ = -1;
    run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run_;
  }

  void Signal(int sig) { kill(pid_, sig); }
  pid_t Pid() const { return pid_; }

  // What standard error holds so far.
  const std::string& Err() const { return run_.err; }

 private:
  // Reads what is there within `ms`; false once both pipes are closed.
  bool pump(int ms) {
    // poll ignores negative descriptors, so a pipe already closed can keep its place in the array.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, ms) < 0) return false;
    bool open = false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0) continue;
      // A closed pipe with nothing left in it may report POLLHUP without POLLIN. It has to be read
      // all the same, as the zero from read is what marks it closed.
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) {
        open = true;
        continue;
      }
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        (i == 0 ? out_ : err_) = -1;
        continue;
      }
      (i == 0 ? run_.out : run_.err).append(buf, static_cast<std::size_t>(n));
      open = true;
    }
    return open || out_ >= 0 || err_ >= 0;
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  Outcome run_;
};

std::string bin(const std::string& name) {
  return std::string(BRENMOR_BIN) + "/" + name;
}

// Runs jarfmt to its end. Input is closed even when empty, so a run that reads standard input
// cannot wait for more.
Outcome jarfmt(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> argv{bin("jarfmt")};
  argv.insert(argv.end(), args.begin(), args.end());
  Child child(argv, {});
  child.WriteInput(input);
  return child.Finish();
}

// Fields come out sorted by name and right-aligned to the longest: "Aliases" has 7 letters, so
// "Ref" gets 4 spaces in front. The closing %% is added although the input had none.
TEST(JarfmtTest, RewritesInTheServersLayout) {
  const Outcome run =
      jarfmt({}, "ref: L1\nname:   Fireplace\naliases: tavern fireplace\n\nA warm fire.\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Aliases: tavern fireplace\n   Name: Fireplace\n    Ref: L1\n\nA warm fire.\n%%\n");
}

// Free text appears under the name given by --freetext, in upper case like the other keys, and
// only in the record that has some. The lone byte ff, which is not valid UTF-8, becomes the code
// point of the same number.
TEST(JarfmtTest, JsonShowsWhatWasRead) {
  TempDir dir;
  const auto file =
      dir.Write("greeting.kvz", "Server.Port: 4001\n\nHello \"you\"\n\xff\n%%\nA: 1\n");
  const Outcome run = jarfmt({"--freetext", "server.greeting", "--json", file.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "[\n"
            "  {\n"
            "    \"SERVER.GREETING\": \"Hello \\\"you\\\"\\n\\u00ff\",\n"
            "    \"SERVER.PORT\": \"4001\"\n"
            "  },\n"
            "  {\n"
            "    \"A\": \"1\"\n"
            "  }\n"
            "]\n");
  EXPECT_EQ(jarfmt({"--json"}, "").out, "[]\n");
}

TEST(JarfmtTest, UnreadableFileAndBadArguments) {
  const Outcome missing = jarfmt({"/nonexistent/zone.kvz"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_THAT(missing.err, HasSubstr("/nonexistent/zone.kvz"));
  TempDir dir;
  // A directory exists but cannot be read as a file, so it is tested apart from the missing path.
  const Outcome directory = jarfmt({dir.Path().string()});
  EXPECT_EQ(directory.status, 2);
  EXPECT_EQ(jarfmt({"--bogus"}).status, 2);
  EXPECT_EQ(jarfmt({"a.kvz", "b.kvz"}).status, 2);
}

// The port a started server logs in "Accepting connections on: host:port"; 0 if none.
int listeningPort(Child& server) {
  const std::string accepting = "Accepting connections on: ";
  const auto wholeLine = [&](const std::string& err) {
    const std::size_t at = err.find(accepting);
    return at != std::string::npos && err.find('\n', at) != std::string::npos;
  };
  if (!server.WaitForErrorMatching(wholeLine)) return 0;
  const std::string& err = server.Err();
  const std::size_t at = err.find(accepting);
  const std::size_t end = err.find('\n', at);
  const std::size_t colon = err.rfind(':', end);
  if (colon == std::string::npos || colon < at) return 0;
  return std::atoi(err.substr(colon + 1, end - colon - 1).c_str());
}

// A data directory holding a copy of the shipped world and configuration, listening on any
// free port.
void copyShipped(const TempDir& dir) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(BRENMOR_SHIPPED_DATA) / "zones", dir.Path() / "zones",
           fs::copy_options::recursive);
  std::ifstream in(fs::path(BRENMOR_SHIPPED_DATA) / "config.kvz", std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  std::string config = read.str();
  const std::size_t port = config.find("\nServer.Port: ");
  ASSERT_NE(port, std::string::npos);
  config.replace(port, config.find('\n', port + 1) - port, "\nServer.Port: 0");
  const std::size_t web = config.find("\nServer.WebPort: ");
  ASSERT_NE(web, std::string::npos);
  config.replace(web, config.find('\n', web + 1) - web, "\nServer.WebPort: 0");
  dir.Write("config.kvz", config);
}

TEST(ServerTest, StartsReadsItsConfigurationAndStopsOnSignal) {
  TempDir dir;
  dir.Write("config.kvz", "Server.Port: 0\nStats.Rate: fast\n\nHello\n%%\n");
  for (int sig : {SIGTERM, SIGINT}) {
    Child server({bin("brenmor")}, {"BRENMOR_DIR=" + dir.Path().string()});
    ASSERT_TRUE(server.WaitForError("Switching to short log format."));
    server.Signal(sig);
    const Outcome run = server.Finish();
    EXPECT_EQ(run.status, 0);
    // The binding order of start-up, in the long format until the switch.
    const std::vector<std::string> order = {
        "main.cpp",  // the first line shows the caller's file
        ": Server started, logging using UTC timezone.\n",
        ": Found environment variable BRENMOR_DIR=" + dir.Path().string() + "\n",
        ": Found configuration file: " + dir.Path().string() + "/config.kvz\n",
        ": Loading: " + dir.Path().string() + "/config.kvz\n",
        ": Duration field has invalid value \"fast\", using default: 0s\n",
        ": Data Path: " + dir.Path().string() + "\n",
        ": Set permissions on player account files: true\n",
        ": IP connection quotas are disabled.\n",
        " Switching to short log format.\n",
        " Allocated pool for ",                   // sized from the settings just read
        " Stats collection disabled\n",           // the invalid rate fell back to zero
        " Accepting connections on: 127.0.0.1:",  // last of all, after the world
        " Server stopping: closing 0 connections\n",
        " Server stopped: 0 players saved\n",
    };
    std::size_t at = 0;
    for (const auto& line : order) {
      const auto found = run.err.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\nlog:\n" << run.err;
      at = found + line.size();
    }
  }
}

TEST(ServerTest, ShippedConfigurationHoldsOnlyKnownSettingsAndLoadsTheWorld) {
  TempDir dir;
  copyShipped(dir);
  Child server({bin("brenmor")}, {"BRENMOR_DIR=" + dir.Path().string()});
  // The listener opens after the world is loaded, so waiting for its port makes sure the zone
  // messages are in the log before the signal.
  ASSERT_NE(listeningPort(server), 0) << server.Err();
  server.Signal(SIGTERM);
  const Outcome run = server.Finish();
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, HasSubstr(" Finished loading 4 zones.\n"));
  EXPECT_THAT(run.err, HasSubstr(" Stats collection started, frequency: 10s\n"));
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("Unknown setting")));
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("invalid value")));
}

TEST(ServerTest, AListenerThatCannotStartEndsTheServer) {
  TempDir dir;
  // The host lies in a range reserved for documentation, so no local interface should own it and
  // bind fails. No signal is sent: the server has to end by itself.
  dir.Write("config.kvz", "Server.Host: 192.0.2.1\nServer.Port: 0\n");
  Child server({bin("brenmor")}, {"BRENMOR_DIR=" + dir.Path().string()});
  const Outcome run = server.Finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(" Error setting up listener: listen tcp 192.0.2.1:0: bind: "));
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("Server stopped")));
}

// The kernel's queues for the server's end of the TCP connection 127.0.0.1:`serverPort` <-
// 127.0.0.1:`clientPort`, from /proc/net/tcp: the bytes not yet taken by the peer and those
// not yet read by the server. Nothing while the connection is not (or no longer) established.
struct SocketQueues {
  unsigned long unacknowledged = 0;
  unsigned long unread = 0;
  bool operator==(const SocketQueues&) const = default;
};
std::optional<SocketQueues> serverEnd(int serverPort, int clientPort) {
  const unsigned loopback = htonl(INADDR_LOOPBACK);  // as the table prints an address
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0;
    SocketQueues q;
    if (std::sscanf(line.c_str(), " %*u: %x:%x %x:%x %x %lx:%lx", &localAddress, &localPort,
                    &remoteAddress, &remotePort, &state, &q.unacknowledged, &q.unread) != 7) {
      continue;
    }
    constexpr unsigned established = 1;
    if (localAddress == loopback && remoteAddress == loopback &&
        localPort == static_cast<unsigned>(serverPort) &&
        remotePort == static_cast<unsigned>(clientPort) && state == established) {
      return q;
    }
  }
  return std::nullopt;
}

// Whether every thread of process `pid` is asleep (state S in its /proc stat) as each is looked
// at in turn.
bool everyThreadSleeps(pid_t pid) {
  std::error_code ec;
  std::filesystem::directory_iterator task("/proc/" + std::to_string(pid) + "/task", ec);
  if (ec) return false;
  for (; task != std::filesystem::directory_iterator(); task.increment(ec)) {
    if (ec) return false;
    std::ifstream in(task->path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // "tid (name) S ...": the name may hold anything, so the state follows its last ')'.
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] != 'S') return false;
  }
  return !ec;
}

TEST(ServerTest, ASecondSignalEndsTheServerAtOnce) {
  TempDir dir;
  copyShipped(dir);
  Child server({bin("brenmor")}, {"BRENMOR_DIR=" + dir.Path().string()});
  const int port = listeningPort(server);
  ASSERT_NE(port, 0) << server.Err();
  // A client that asks for far more than it reads: the stop waits for its farewell.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 2048;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  sockaddr_in local{};
  socklen_t length = sizeof local;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  const int clientPort = ntohs(local.sin_port);
  // Served: the account prompt arrives (and is read; nothing after it is).
  std::string greeting;
  ASSERT_TRUE(eventually([&] {
    char buf[512];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) greeting.append(buf, static_cast<std::size_t>(n));
    return greeting.find("enter QUIT to") != std::string::npos;
  })) << greeting;
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "someone\nwrong\n";
  ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(lines.size()));
  // Only a server whose output cannot be written any more holds its stop for the farewell (for
  // the few seconds of its grace); one that has room writes it and is gone before a second
  // signal can come. It is stuck once it leaves some of the input unread while every one of its
  // threads sleeps: it waits for room for its output, not for the input that is there.
  const auto stuck = [&] {
    server.ReadAvailable();
    int unsent = 0;
    if (::ioctl(fd, SIOCOUTQ, &unsent) != 0) return false;
    const std::optional<SocketQueues> before = serverEnd(port, clientPort);
    if (!before || before->unread == 0 || !everyThreadSleeps(server.Pid())) return false;
    int unsentAfter = 0;
    // Nothing was read meanwhile: the same bytes arrived, the same wait to be read.
    return ::ioctl(fd, SIOCOUTQ, &unsentAfter) == 0 && unsentAfter == unsent &&
           serverEnd(port, clientPort) == before;
  };
  ASSERT_TRUE(eventually(stuck)) << server.Err();
  server.Signal(SIGTERM);
  ASSERT_TRUE(server.WaitForError("Server stopping: closing 1 connections"));
  server.Signal(SIGTERM);
  const Outcome run = server.Finish();
  ::close(fd);
  EXPECT_EQ(run.status, -1);  // ended by the signal
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("Server stopped")));
}

// A connection to a started server on 127.0.0.1, read line by line.
class Player {
 public:
  explicit Player(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Player() { ::close(fd_); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool Connected() const { return connected_; }
  // Sends `line` and reads until `text` arrives; false if the connection ends or a minute
  // passes first.
  bool Ask(const std::string& line, std::string_view text) {
    const std::string sent = line + "\n";
    if (::send(fd_, sent.data(), sent.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(sent.size()))
      return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (seen_.find(text) == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0) return false;
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<std::size_t>(n));
    }
    seen_.clear();
    return true;
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string seen_;
};

TEST(ServerTest, AStopWhoseSavesFailSaysSoAndFails) {
  TempDir dir;
  copyShipped(dir);
  std::filesystem::create_directories(dir.Path() / "players");
  Child server({bin("brenmor")}, {"BRENMOR_DIR=" + dir.Path().string()});
  const int port = listeningPort(server);
  ASSERT_NE(port, 0) << server.Err();
  Player bob(port);
  ASSERT_TRUE(bob.Connected());
  for (const auto& [line, answer] : std::vector<std::pair<std::string, std::string>>{
           {"", "Enter text to use for your new account ID"},
           {"account of Bob", "Enter a password to use"},
           {"password of Bob", "Enter your password again"},
           {"password of Bob", "Enter a name for your character"},
           {"Bob", "to be male or female?"},
           {"m", "Select an option:"},
           {"1", "\033[35m"},
           {"save", "You have been saved."}}) {
    ASSERT_TRUE(bob.Ask(line, answer)) << line << "\n" << server.Err();
  }
  // The players' folder goes: the stop cannot save Bob.
  std::filesystem::remove_all(dir.Path() / "players");
  server.Signal(SIGTERM);
  const Outcome run = server.Finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(" Error saving player: "));
  EXPECT_THAT(run.err, HasSubstr(" Server stopped: 0 players saved, 1 saves failed\n"));
}

Outcome zonecheck(const std::vector<std::string>& args) {
  std::vector<std::string> argv{bin("zonecheck")};
  argv.insert(argv.end(), args.begin(), args.end());
  Child child(argv, {});
  return child.Finish();
}

TEST(ZonecheckTest, ShippedWorldIsClean) {
  const Outcome run = zonecheck({BRENMOR_SHIPPED_DATA});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::MatchesRegex("4 zones, [0-9]+ locations, [0-9]+ placed Things, "
                                               "0 problems\n"));
  EXPECT_THAT(run.err, HasSubstr("Finished loading 4 zones.\n"));
  EXPECT_THAT(run.err, ::testing::ContainsRegex(" Finished loading [0-9]+ help topics\\.\n"));
}

TEST(ZonecheckTest, ProblemsOfHelpFilesMakeItFailToo) {
  TempDir dir;
  dir.Write("zones/a.kvz", "ref: L1\nexits:\nstart:\n");
  dir.Write("help/a.kvz", "Topic: GET\nSee: DROP\n\nGet things.\n%%\nAliases: TAKE\n\nNo name.\n");
  dir.Write("help/b.kvz", "Topic: DROP\n\nDrop things.\n");
  Outcome run = zonecheck({dir.Path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "1 zones, 1 locations, 0 placed Things, 2 problems\n");
  EXPECT_THAT(run.err, HasSubstr(" Help a.kvz [Record 1]: unknown field \"SEE\"\n"));
  EXPECT_THAT(run.err, HasSubstr(" Help a.kvz [Record 2]: no topic name, skipped\n"));
  EXPECT_THAT(run.err, HasSubstr(" Finished loading 2 help topics.\n"));

  // Mended, the same directory is clean; the progress lines are no problems.
  dir.Write("help/a.kvz", "Topic: GET\n\nGet things.\n");
  run = zonecheck({dir.Path().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1 zones, 1 locations, 0 placed Things, 0 problems\n");
}

TEST(ZonecheckTest, ProblemsMakeItFail) {
  TempDir dir;
  dir.Write("zones/a.kvz", "ref: L1\nexits: E→NOWHERE\nstart:\nglow: bright\n");
  const Outcome run = zonecheck({dir.Path().string()});
  // Problems in the data give status 1, while wrong arguments, as in the last check, give 2.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "1 zones, 1 locations, 0 placed Things, 2 problems\n");
  EXPECT_THAT(run.err, HasSubstr("Location L1: cannot link east exit to missing ref NOWHERE"));
  EXPECT_EQ(zonecheck({"a", "b"}).status, 2);
}

TEST(ZonecheckTest, LintReportsFindingsWithoutFailing) {
  const Outcome run = zonecheck({"--lint", BRENMOR_TEST_DATA "/lint"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("alpha.kvz [Record 7] BOX: the template is never placed"));
  EXPECT_THAT(run.out, ::testing::EndsWith(
                           "2 zones, 8 locations, 8 placed Things, 0 problems, 8 lint findings\n"));
  // Without --lint the same world is clean.
  EXPECT_EQ(zonecheck({BRENMOR_TEST_DATA "/lint"}).out,
            "2 zones, 8 locations, 8 placed Things, 0 problems\n");
  EXPECT_EQ(zonecheck({"--lint", "--fast"}).status, 2);
}

}  // namespace
