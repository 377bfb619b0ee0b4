// Compression of what the server sends to MUD clients that ask for it: the marker that starts
// it, every delivery whole as soon as it is sent, the stream finished when the client turns it
// off or the connection ends, and clients that ask for it and then misbehave.

#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "comms/fixture.h"

namespace comms {
namespace {

using namespace fixture;
using namespace std::string_literals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string offers(telnetOffers);
const std::string doMccp = "\xFF\xFD\x56"s;
const std::string dontMccp = "\xFF\xFE\x56"s;
const std::string marker = "\xFF\xFA\x56\xFF\xF0"s;  // IAC SB MCCP2 IAC SE
const std::string ga = "\xFF\xF9"s;

// What a peer reads after the marker: a zlib stream, and once it ends, plain bytes.
class Unpacked {
 public:
  Unpacked() { inflateInit(&z_); }
  ~Unpacked() { inflateEnd(&z_); }
  Unpacked(const Unpacked&) = delete;
  Unpacked& operator=(const Unpacked&) = delete;

  // Takes `bytes` as they arrived; false if they are not a valid stream.
  bool Feed(std::string_view bytes) {
    raw_ += bytes;
    if (ended_) {
      text_ += bytes;
      return true;
    }
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z_.avail_in = static_cast<uInt>(bytes.size());
    while (z_.avail_in > 0 && !ended_) {
      char out[4096];
      z_.next_out = reinterpret_cast<Bytef*>(out);
      z_.avail_out = sizeof out;
      const int rc = inflate(&z_, Z_SYNC_FLUSH);
      text_.append(out, sizeof out - z_.avail_out);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && z_.avail_in == 0)) {
        return false;
      }
    }
    if (ended_ && z_.avail_in > 0) text_.append(reinterpret_cast<char*>(z_.next_in), z_.avail_in);
    return true;
  }

  // Reads from `p` until what it unpacked holds `text`; false if the connection ends first.
  bool ReadUntil(Peer& p, std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + hangGuard;
    while (text_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !pump(p)) {
        return text_.find(text) != std::string::npos;
      }
    }
    return true;
  }
  bool ReadToEnd(Peer& p) {
    const auto deadline = std::chrono::steady_clock::now() + hangGuard;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!pump(p)) return true;
    }
    return false;
  }

  std::string Take() { return std::exchange(text_, {}); }
  bool Ended() const { return ended_; }
  const std::string& Raw() const { return raw_; }

 private:
  bool pump(Peer& p) {
    pollfd fd{p.Fd(), POLLIN, 0};
    if (::poll(&fd, 1, 100) < 0) return false;
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return true;
    char buf[65536];
    const ssize_t n = ::recv(p.Fd(), buf, sizeof buf, 0);
    if (n <= 0) return false;
    return Feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }

  z_stream z_{};
  bool ended_ = false;
  std::string text_;
  std::string raw_;
};

class MccpTest : public ServerTest {
 protected:
  MccpTest() { config::Server.Telnet = true; }

  // A connection at the account prompt, compressing once it has read the marker.
  std::unique_ptr<Peer> Compressed() {
    auto p = std::make_unique<Peer>(Port());
    EXPECT_TRUE(p->ReadUntil(std::string(prompt) + ga));
    EXPECT_TRUE(p->Take().starts_with(offers + "\033[0m"));
    p->Send(doMccp);
    EXPECT_TRUE(p->ReadUntil(marker));
    EXPECT_EQ(p->Take(), marker);
    return p;
  }
  // What a connection that does not compress gets for `lines`, from the account prompt on.
  std::string Plain(const std::vector<std::string>& lines) {
    auto p = std::make_unique<Peer>(Port());
    EXPECT_TRUE(p->ReadUntil(std::string(prompt) + ga));
    p->Take();
    std::string got;
    for (const std::string& line : lines) got += p->Say(line, std::string(prompt) + ga);
    return got;
  }
  std::vector<std::string> Errors(const std::string& seq) {
    std::vector<std::string> lines;
    for (const std::string& m : log.Messages()) {
      if (m.starts_with(seq + " connection error")) lines.push_back(m);
    }
    return lines;
  }
};

TEST_F(MccpTest, EveryDeliveryArrivesWholeAndTheEndFinishesTheStream) {
  Start();
  const std::string plain = Plain({"x", ""});
  auto p = Compressed();
  Unpacked u;
  // Each prompt can be read as soon as it is sent: nothing waits in the compressor.
  std::string got;
  for (const std::string line : {"x", ""}) {
    p->Send(line + "\n");
    ASSERT_TRUE(u.ReadUntil(*p, std::string(prompt) + ga)) << u.Raw().size();
    got += u.Take();
  }
  EXPECT_EQ(got, plain);
  EXPECT_THAT(u.Raw(), Not(HasSubstr("\033[0m")));
  // The farewell goes out compressed, and the stream ends after it.
  p->Send("QUIT\n");
  ASSERT_TRUE(u.ReadToEnd(*p));
  EXPECT_TRUE(u.Ended());
  EXPECT_THAT(u.Take(), HasSubstr(std::string(bye)));
}

TEST_F(MccpTest, DontFinishesTheStreamAndWhatFollowsIsPlain) {
  Start();
  const std::string plain = Plain({"", "x"});
  auto p = Compressed();
  Unpacked u;
  p->Send("\n");
  ASSERT_TRUE(u.ReadUntil(*p, std::string(prompt) + ga));
  std::string got = u.Take();
  p->Send(dontMccp + "x\n");
  ASSERT_TRUE(u.ReadUntil(*p, std::string(prompt) + ga));
  EXPECT_TRUE(u.Ended());
  const std::string after = u.Take();
  got += after;
  EXPECT_EQ(got, plain);
  // What follows the stream's end is exactly what arrived on the wire.
  EXPECT_TRUE(u.Raw().ends_with(after));
  // Asked again, it does not start again.
  p->Take();
  p->Send(doMccp);
  EXPECT_TRUE(p->Ask("", std::string(prompt) + ga));
  EXPECT_THAT(p->Take(), Not(HasSubstr(marker)));
}

TEST_F(MccpTest, FlappingStartsOneStreamAndCostsNothingMore) {
  Start();
  const std::string plain = Plain({""});
  auto p = std::make_unique<Peer>(Port());
  ASSERT_TRUE(p->ReadUntil(std::string(prompt) + ga));
  p->Take();
  std::string flaps;
  for (int i = 0; i < 1000; ++i) flaps += doMccp + dontMccp;
  p->Send(flaps + "\n");
  ASSERT_TRUE(p->ReadUntil(marker));
  std::string rest = p->Take();
  ASSERT_TRUE(rest.starts_with(marker));
  Unpacked u;
  ASSERT_TRUE(u.Feed(rest.substr(marker.size())));
  ASSERT_TRUE(u.ReadUntil(*p, std::string(prompt) + ga));
  EXPECT_TRUE(u.Ended());
  EXPECT_EQ(u.Take(), plain);
  EXPECT_THAT(u.Raw(), Not(HasSubstr(marker)));
  EXPECT_THAT(u.Raw(), Not(HasSubstr("\xFF\xFC\x56"s)));  // nothing refused either
  EXPECT_TRUE(Errors("[1]").empty());
}

TEST_F(MccpTest, GarbageAfterTheRequestCostsAtMostOneLine) {
  Start();
  auto p = Compressed();
  Unpacked u;
  std::string garbage;
  for (int round = 0; round < 8; ++round) {
    for (int b = 0; b < 256; ++b) garbage += static_cast<char>((b * 37 + round) & 0xFF);
  }
  // Whatever subnegotiation the garbage left open ends, and the connection plays on.
  p->Send(garbage + "\xFF\xF0\xFF\xF0\n"s);
  p->Send("\n");
  ASSERT_TRUE(u.ReadUntil(*p, std::string(prompt) + ga));
  // A client that drops the connection gets no farewell, compressed or not; the stream ends.
  p->ShutdownWrite();
  ASSERT_TRUE(u.ReadToEnd(*p));
  EXPECT_TRUE(u.Ended());
  EXPECT_TRUE(u.Take().ends_with(std::string(prompt) + ga));
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
  EXPECT_LE(Errors("[0]").size(), 1U);
}

TEST_F(MccpTest, AClientCompressingItsOwnInputIsClosedWithOneLine) {
  Start();
  auto p = Compressed();
  Unpacked u;
  p->Send("\xFF\xFA\x56\xFF\xF0"s + std::string(300, '\x9C'));
  ASSERT_TRUE(u.ReadToEnd(*p));
  EXPECT_TRUE(u.Ended());
  EXPECT_EQ(u.Take(), "");
  EXPECT_TRUE(WaitForLog(log, "[0] connection closed"));
  EXPECT_EQ(Errors("[0]"),
            std::vector<std::string>{"[0] connection error: telnet: client compression refused"});
  // The server serves the next one.
  auto next = Connect();
  EXPECT_TRUE(next->Ask("", std::string(prompt) + ga));
}

TEST_F(MccpTest, LookCostsFewerBytesCompressed) {
  Start();
  // The same LOOK before and after the client asks for compression.
  auto p = Enter("Carol");
  p->Take();
  p->Send("LOOK\n");
  ASSERT_TRUE(p->ReadUntil(std::string(prompt) + ga));
  const std::string look = p->Take();
  p->Send(doMccp);
  ASSERT_TRUE(p->ReadUntil(marker));
  p->Take();
  Unpacked u;
  // The first LOOK fills the window; the second finds most of itself there.
  std::size_t wire = 0;
  for (const char* name : {"look_compressed_bytes", "second_look_compressed_bytes"}) {
    p->Send("LOOK\n");
    ASSERT_TRUE(u.ReadUntil(*p, std::string(prompt) + ga));
    const std::string got = u.Take();
    EXPECT_EQ(got, look);
    EXPECT_LT(u.Raw().size() - wire, got.size());
    RecordProperty(name, static_cast<int>(u.Raw().size() - wire));
    wire = u.Raw().size();
  }
  RecordProperty("look_plain_bytes", static_cast<int>(look.size()));
}

}  // namespace
}  // namespace comms
