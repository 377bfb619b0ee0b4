/*
 * Turns a connection into a byte record and back, and passes payloads with descriptors between two
 * processes, one datagram a message. Encode and Decode walk the same fields in the same order, so
 * a change to one needs the same change in the other, and a new field needs a new record version.
 * Send puts the layout version and kind before the payload, and Receive checks both. Received
 * descriptors stay raw numbers, closed on refusal, until the message is accepted and Fd objects
 * own them.
 */
#include "comms/handover.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace comms::handover {
namespace {

void putU8(std::string& out, std::uint8_t v) {
  out.push_back(static_cast<char>(v));
}

// Low byte first, whatever the machine's own order: 336 (0x0150) goes out as 0x50, 0x01.
void putU16(std::string& out, std::uint16_t v) {
  putU8(out, static_cast<std::uint8_t>(v & 0xFF));
  putU8(out, static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) putU8(out, static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) putU8(out, static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The length travels in 16 bits, so the text must be under 65536 bytes; Encode cuts its texts to
// 1024 or less first.
void putText(std::string& out, std::string_view text) {
  putU16(out, static_cast<std::uint16_t>(text.size()));
  out.append(text);
}

// The bits of a record's flags byte (version 2 on).
constexpr std::uint8_t flagMtts = 1;
constexpr std::uint8_t flagGmcpOn = 2;
constexpr std::uint8_t flagColour = 4;
constexpr std::uint8_t flagColourChosen = 8;
// Decode refuses bits outside this mask, so a new flag has to be added here as well.
constexpr std::uint8_t flagsKnown = flagMtts | flagGmcpOn | flagColour | flagColourChosen;

// Reads the fields of a record in order; any read past the end fails it for good.
class reader {
 public:
  // Holds a view, not a copy: the bytes must outlive the reader.
  explicit reader(std::string_view bytes) : rest_(bytes) {}

  bool U8(std::uint8_t& v) {
    if (rest_.empty()) return false;
    v = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return true;
  }
  bool U16(std::uint16_t& v) {
    std::uint8_t lo = 0, hi = 0;
    if (!U8(lo) || !U8(hi)) return false;
    v = static_cast<std::uint16_t>(lo | (hi << 8));
    return true;
  }
  bool U32(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = 0;
      if (!U8(b)) return false;
      v |= static_cast<std::uint32_t>(b) << (8 * i);
    }
    return true;
  }
  bool U64(std::uint64_t& v) {
    v = 0;
    for (int i = 0; i < 8; ++i) {
      std::uint8_t b = 0;
      if (!U8(b)) return false;
      v |= static_cast<std::uint64_t>(b) << (8 * i);
    }
    return true;
  }
  // Accepts 0 and 1 alone; a 2 fails the record rather than counting as true.
  bool Flag(bool& v) {
    std::uint8_t b = 0;
    if (!U8(b) || b > 1) return false;
    v = b == 1;
    return true;
  }
  // The length is checked against the field's bound and against what is left before anything is
  // copied. A length of zero is valid and gives an empty text.
  bool Text(std::string& v, std::size_t bound) {
    std::uint16_t n = 0;
    if (!U16(n) || n > bound || n > rest_.size()) return false;
    v.assign(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool printable(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A reference or a package name: printable, without spaces.
bool word(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool fileIdentifier(std::string_view s) {
  return s.size() == accountLength && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Whether the fields agree with each other: who is in the menu or the game has an account,
// and only who is in the game has a location.
bool consistent(const Connection& c) {
  // The width is judged here; Encode merely fits it into 16 bits.
  if (c.columns < minColumns || c.columns > maxColumns) return false;
  if (!printable(c.clientName)) return false;
  if (!std::all_of(c.gmcp.begin(), c.gmcp.end(), word)) return false;
  switch (c.place) {
    case Place::login:
      return c.account.empty() && c.zone.empty() && c.location.empty();
    case Place::menu:
      return fileIdentifier(c.account) && c.zone.empty() && c.location.empty();
    case Place::game:
      // The zone may be unknown and so empty, but a player in the game must have a location.
      return fileIdentifier(c.account) && (c.zone.empty() || word(c.zone)) && word(c.location);
  }
  return false;
}

void closeAll(std::vector<int>& fds) {
  for (const int fd : fds) ::close(fd);
  fds.clear();
}

}  // namespace

// Cutting every list and text to its bound keeps the lengths within what Decode accepts. The
// largest record is 5727 bytes (15 fixed, 1482 of texts, 4225 of packages, 5 for abilities and
// flags), well under maxPayload.
std::string Encode(const Connection& c) {
  std::string out;
  putU8(out, recordVersion);
  putU64(out, c.seq);
  putU8(out, static_cast<std::uint8_t>(c.place));
  putU8(out, c.web ? 1 : 0);
  putU8(out, c.eor ? 1 : 0);
  putU8(out, c.echo ? 1 : 0);
  putU16(out, static_cast<std::uint16_t>(std::clamp(c.columns, 0, 0xFFFF)));
  putText(out, c.unread.substr(0, maxUnread));
  putText(out, c.clientName.substr(0, maxClientName));
  putText(out, c.account.substr(0, maxRef));
  putText(out, c.zone.substr(0, maxRef));
  putText(out, c.location.substr(0, maxRef));
  const std::size_t packages = std::min(c.gmcp.size(), maxPackages);
  putU8(out, static_cast<std::uint8_t>(packages));
  for (std::size_t i = 0; i < packages; ++i) putText(out, c.gmcp[i].substr(0, maxPackage));
  putU32(out, c.abilities);
  putU8(out, static_cast<std::uint8_t>((c.mtts ? flagMtts : 0) | (c.gmcpOn ? flagGmcpOn : 0) |
                                       (c.colour ? flagColour : 0) |
                                       (c.colourChosen ? flagColourChosen : 0)));
  return out;
}

std::optional<Connection> Decode(std::string_view bytes) {
  if (bytes.size() > maxPayload) return std::nullopt;
  reader in(bytes);
  Connection c;
  std::uint8_t v = 0, place = 0, packages = 0;
  std::uint16_t columns = 0;
  if (!in.U8(v) || v < 1 || v > recordVersion) return std::nullopt;
  // The range is checked before the cast below, so that place holds a declared value when
  // consistent switches on it.
  if (!in.U64(c.seq) || !in.U8(place) || place > static_cast<std::uint8_t>(Place::game)) {
    return std::nullopt;
  }
  c.place = static_cast<Place>(place);
  if (!in.Flag(c.web) || !in.Flag(c.eor) || !in.Flag(c.echo) || !in.U16(columns)) {
    return std::nullopt;
  }
  c.columns = columns;
  if (!in.Text(c.unread, maxUnread) || !in.Text(c.clientName, maxClientName) ||
      !in.Text(c.account, maxRef) || !in.Text(c.zone, maxRef) || !in.Text(c.location, maxRef) ||
      !in.U8(packages) || packages > maxPackages) {
    return std::nullopt;
  }
  // The count was bounded above, so input cannot ask for more than 64 strings.
  c.gmcp.resize(packages);
  for (std::string& p : c.gmcp) {
    if (!in.Text(p, maxPackage)) return std::nullopt;
  }
  // A version 1 record ends before these fields; reading them regardless would fail it at its end.
  if (v >= 2) {
    std::uint8_t flags = 0;
    if (!in.U32(c.abilities) || !in.U8(flags) || (flags & ~flagsKnown) != 0) return std::nullopt;
    c.mtts = (flags & flagMtts) != 0;
    c.gmcpOn = (flags & flagGmcpOn) != 0;
    c.colour = (flags & flagColour) != 0;
    c.colourChosen = (flags & flagColourChosen) != 0;
  }
  // Leftover bytes refuse the record too, so a version 1 record with version 2 fields attached
  // does not pass.
  if (!in.AtEnd() || !consistent(c)) return std::nullopt;
  return c;
}

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

// Closes what it held, then takes the other's descriptor. Without the self test, it would close
// its own descriptor and keep the dead number.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

// Passes ownership to the caller, who must now close it; the -1 left behind stops the destructor
// from closing it.
int Fd::Release() {
  return std::exchange(fd_, -1);
}

std::optional<std::pair<Fd, Fd>> SocketPair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
  return std::make_pair(Fd(fds[0]), Fd(fds[1]));
}

// The receiver gets duplicates of the descriptors, so the caller still owns its own. True means
// the message was queued, not that the peer has read it.
bool Send(int socket, Kind kind, std::string_view payload, std::span<const int> fds) {
  if (payload.size() > maxPayload || fds.size() > maxDescriptors) return false;
  std::string body;
  body.reserve(2 + payload.size());
  putU8(body, version);
  putU8(body, static_cast<std::uint8_t>(kind));
  body.append(payload);
  iovec iov{body.data(), body.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // The kernel's header is written straight into this buffer, hence the alignment.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxDescriptors)] = {};
  if (!fds.empty()) {
    msg.msg_control = control;
    // CMSG_SPACE counts the padding after the data and CMSG_LEN does not: on 64-bit Linux, three
    // descriptors give 32 and 28.
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(cm), fds.data(), sizeof(int) * fds.size());
  }
  for (;;) {
    // Without MSG_NOSIGNAL a vanished peer would raise SIGPIPE, which by default ends the process;
    // with it the call fails with EPIPE.
    const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<std::size_t>(n) == body.size();
    if (errno != EINTR) return false;
  }
}

std::optional<Message> Receive(int socket, int timeoutMs, std::string& why) {
  pollfd p{socket, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) {
    why = "timed out";
    return std::nullopt;
  }
  if (ready < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  // One byte more than a valid message may hold tells a message too long from one that fits.
  std::string body(2 + maxPayload + 1, '\0');
  iovec iov{body.data(), body.size()};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxDescriptors)] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t n = 0;
  do {
    // Received descriptors are close-on-exec from the start, leaving no gap in which another
    // thread's fork and exec could inherit them.
    n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  // The kernel has already opened these in this process, so they are collected before the message
  // is judged; a return before that would leak them.
  std::vector<int> fds;
  for (cmsghdr* cm = CMSG_FIRSTHDR(&msg); cm != nullptr; cm = CMSG_NXTHDR(&msg, cm)) {
    if (cm->cmsg_level != SOL_SOCKET || cm->cmsg_type != SCM_RIGHTS) continue;
    // The reverse of CMSG_LEN in Send: a length of 28 less a 16-byte header leaves 12 bytes, three
    // descriptors.
    const std::size_t count = (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(cm) + i * sizeof(int), sizeof(int));
      fds.push_back(fd);
    }
  }
  const auto refuse = [&](std::string_view reason) -> std::optional<Message> {
    closeAll(fds);
    why = reason;
    return std::nullopt;
  };
  // Send writes at least two bytes, so an empty read means the end of the stream and not an empty
  // message.
  if (n == 0) return refuse("the other process has gone");
  const auto length = static_cast<std::size_t>(n);
  // MSG_CTRUNC means that some descriptors did not fit, so the message is refused even if its
  // bytes are whole.
  if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || length > 2 + maxPayload) {
    return refuse("message too long");
  }
  if (length < 2 || static_cast<std::uint8_t>(body[0]) != version) {
    return refuse("message of another version");
  }
  const auto kind = static_cast<std::uint8_t>(body[1]);
  // Relies on the kinds being numbered without gaps from ready to abandon; a kind added after
  // abandon must move this bound.
  if (kind < static_cast<std::uint8_t>(Kind::ready) ||
      kind > static_cast<std::uint8_t>(Kind::abandon)) {
    return refuse("message of an unknown kind");
  }
  Message m;
  m.kind = static_cast<Kind>(kind);
  m.payload = body.substr(2, length - 2);
  // Ownership passes to the Fd objects here, so refuse must not be called from this point on: it
  // would close the same numbers a second time.
  for (const int fd : fds) m.fds.emplace_back(fd);
  return m;
}

}  // namespace comms::handover
