#pragma once
// The hand-over between an old server process and the new one that takes its connections: the
// state of one connection as a bounded, versioned record, and messages over a Unix socket of
// the SOCK_SEQPACKET kind (one message a datagram, its descriptors passed with SCM_RIGHTS).
//
// What the other side sends is input: Decode and Receive check every length, flag and field
// and refuse anything out of bounds, closing whatever descriptors came with it.
//
// Thread-compatible: functions of their arguments; a socket is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace comms::handover {

// The version of the message layout; a process refuses any other.
inline constexpr std::uint8_t version = 1;
// The version of the connection record a process writes. It reads this one and the ones
// before it, so that a restart into a newer build carries everyone on; version 1 lacked
// the fields from `abilities` on, which then keep their defaults.
inline constexpr std::uint8_t recordVersion = 2;

// The bounds a record must keep.
inline constexpr std::size_t maxUnread = 1024;    // a partial line and the rest of one read
inline constexpr std::size_t maxClientName = 64;  // as telnet keeps it
inline constexpr std::size_t maxPackages = 64;
inline constexpr std::size_t maxPackage = 64;
inline constexpr std::size_t maxRef = 128;        // a zone or location reference
inline constexpr std::size_t accountLength = 32;  // a file identifier: lower-case hex
inline constexpr int minColumns = 20;
inline constexpr int maxColumns = 250;
// The longest message payload, and the most descriptors one message carries.
inline constexpr std::size_t maxPayload = 16 * 1024;
inline constexpr std::size_t maxDescriptors = 8;

// Where a connection stood in the front end.
enum class Place : std::uint8_t {
  login = 0,  // anywhere before an account is logged in or made (the greeting included)
  menu = 1,
  game = 2,
};

// What the new process needs to carry a connection on.
struct Connection {
  std::uint64_t seq = 0;          // the connection number its log lines show
  std::string unread;             // input read but not yet run
  int columns = 80;               // the width output is folded to
  bool eor = false;               // prompts end with EOR, not GA
  bool echo = false;              // the server echoes (the client hides what is typed)
  std::vector<std::string> gmcp;  // the GMCP modules the client supports ("Char", "Room")
  std::string clientName;         // the client's name, printable ASCII
  bool web = false;               // a web connection
  Place place = Place::login;
  std::string account;          // the file identifier logged in as; empty at login
  std::string zone;             // for a player in the game: the location's zone, if known
  std::string location;         // and the location's reference
  std::uint32_t abilities = 0;  // the client's MTTS bits
  bool mtts = false;            // the client reported them itself
  bool gmcpOn = false;          // the client agreed to GMCP
  bool colour = true;           // escape sequences are sent
  bool colourChosen = false;    // by the player's own /colour, not the client's abilities

  bool operator==(const Connection&) const = default;
};

std::string Encode(const Connection& c);
// The record `bytes` holds, or nothing when it is not one this version would write.
std::optional<Connection> Decode(std::string_view bytes);

// An owned descriptor, closed when dropped.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int Get() const { return fd_; }
  int Release();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The messages, in the order they pass: the new process says Ready (or NotReady with why);
// the old sends Listeners (the plain listening socket, then the TLS and web ones if any), one
// Connection per connection, then Done; the new answers Taken once it holds them all. Abandon
// tells the new process to give up and exit.
enum class Kind : std::uint8_t {
  ready = 1,
  notReady = 2,
  listeners = 3,
  connection = 4,
  done = 5,
  taken = 6,
  abandon = 7,
};

struct Message {
  Kind kind = Kind::ready;
  std::string payload;
  std::vector<Fd> fds;
};

// A connected SOCK_SEQPACKET pair, both ends close-on-exec; nothing on failure.
std::optional<std::pair<Fd, Fd>> SocketPair();
// Sends one message; false on failure (the peer is gone).
bool Send(int socket, Kind kind, std::string_view payload = {}, std::span<const int> fds = {});
// Waits up to `timeoutMs` (negative: for ever) for one message. Nothing on a time-out, the end
// of the stream, a failure, or a message that is not valid (its descriptors are closed);
// `why` then says which.
std::optional<Message> Receive(int socket, int timeoutMs, std::string& why);

}  // namespace comms::handover
