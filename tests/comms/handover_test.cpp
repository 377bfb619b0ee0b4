#include "comms/handover.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace comms::handover {
namespace {

Connection inGame() {
  Connection c;
  c.seq = 0x0102030405060708;
  c.unread = std::string("look\r\nsay hi\xff", 13);
  c.columns = 132;
  c.eor = true;
  c.echo = true;
  c.gmcp = {"Room", "Char.Vitals"};
  c.clientName = "Mudlet 4.17";
  c.web = true;
  c.place = Place::game;
  c.account = "0123456789abcdef0123456789abcdef";
  c.zone = "zinara";
  c.location = "L1";
  c.abilities = 0x4d;
  c.mtts = true;
  c.gmcpOn = true;
  c.colour = false;
  c.colourChosen = true;
  return c;
}

bool isOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

// A record and a live descriptor pass between two threads over a real socket pair, and the
// descriptor that arrives is the same socket: what is written into it comes out of its peer.
TEST(HandoverTest, ARecordAndItsSocketPassBetweenThreads) {
  auto pair = SocketPair();
  ASSERT_TRUE(pair.has_value());
  int carried[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, carried), 0);
  const Fd peer(carried[1]);

  std::thread sender([&] {
    const int fds[] = {carried[0]};
    EXPECT_TRUE(Send(pair->first.Get(), Kind::connection, Encode(inGame()), fds));
    ::close(carried[0]);  // the receiver holds its own copy now
    EXPECT_TRUE(Send(pair->first.Get(), Kind::done));
  });
  std::string why;
  std::optional<Message> m = Receive(pair->second.Get(), -1, why);
  ASSERT_TRUE(m.has_value()) << why;
  EXPECT_EQ(m->kind, Kind::connection);
  EXPECT_EQ(Decode(m->payload), inGame());
  ASSERT_EQ(m->fds.size(), 1u);
  ASSERT_EQ(::write(m->fds[0].Get(), "hello", 5), 5);
  char got[5] = {};
  ASSERT_EQ(::read(peer.Get(), got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "hello");
  std::optional<Message> done = Receive(pair->second.Get(), -1, why);
  ASSERT_TRUE(done.has_value()) << why;
  EXPECT_EQ(done->kind, Kind::done);
  EXPECT_TRUE(done->fds.empty());
  sender.join();
}

TEST(HandoverTest, EveryPlaceRoundTrips) {
  Connection login;
  login.seq = 7;
  Connection menu = login;
  menu.place = Place::menu;
  menu.account = "ffffffffffffffffffffffffffffffff";
  for (const Connection& c : {login, menu, inGame()}) EXPECT_EQ(Decode(Encode(c)), c);
}

// Every record that this version would not write is refused, however it is wrong.
TEST(HandoverTest, DecodeRefusesWhatThisVersionWouldNotWrite) {
  const std::string good = Encode(inGame());
  for (std::size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(Decode(good.substr(0, n)).has_value()) << "cut at " << n;
  }
  EXPECT_FALSE(Decode(good + "x").has_value());

  // Byte offsets of the fixed fields: version 0, seq 1-8, place 9, web 10, eor 11, echo 12,
  // columns 13-14.
  const auto patched = [&](std::size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  EXPECT_FALSE(Decode(patched(0, 0)).has_value());                 // no such version
  EXPECT_FALSE(Decode(patched(0, 3)).has_value());                 // a later version
  EXPECT_FALSE(Decode(patched(good.size() - 1, 16)).has_value());  // an unknown flag
  EXPECT_FALSE(Decode(patched(9, 3)).has_value());                 // no such place
  EXPECT_FALSE(Decode(patched(10, 2)).has_value());                // a flag is 0 or 1
  EXPECT_FALSE(Decode(patched(13, 19)).has_value());               // narrower than telnet allows

  const std::vector<std::function<void(Connection&)>> wrong = {
      [](Connection& c) { c.columns = 251; },
      [](Connection& c) { c.clientName = "Mud\x01let"; },
      [](Connection& c) { c.gmcp = {"Room Info"}; },
      [](Connection& c) { c.gmcp = {""}; },
      [](Connection& c) { c.account = "0123456789ABCDEF0123456789ABCDEF"; },
      [](Connection& c) { c.account = "../../etc/passwd"; },
      [](Connection& c) { c.location.clear(); },
      [](Connection& c) { c.zone = "a zone"; },
      [](Connection& c) { c.place = Place::menu; },  // the menu has no location
      [](Connection& c) {
        c.place = Place::login;  // nobody is logged in yet
        c.zone.clear();
        c.location.clear();
      },
  };
  for (std::size_t i = 0; i < wrong.size(); ++i) {
    Connection c = inGame();
    wrong[i](c);
    EXPECT_FALSE(Decode(Encode(c)).has_value()) << "case " << i;
  }
}

// A record of the version before (an older build restarting into this one) is read, and the
// fields it lacked keep their defaults.
TEST(HandoverTest, ARecordOfTheVersionBeforeIsRead) {
  std::string older = Encode(inGame());
  older.resize(older.size() - 5);  // the abilities and the flags
  older[0] = 1;
  const std::optional<Connection> c = Decode(older);
  ASSERT_TRUE(c.has_value());
  Connection expected = inGame();
  expected.abilities = 0;
  expected.mtts = expected.gmcpOn = expected.colourChosen = false;
  expected.colour = true;
  EXPECT_EQ(*c, expected);
}

// Messages that are not valid are refused and the descriptors that came with them closed.
TEST(HandoverTest, ReceiveRefusesBadMessagesAndClosesTheirDescriptors) {
  auto pair = SocketPair();
  ASSERT_TRUE(pair.has_value());
  const int a = pair->first.Get(), b = pair->second.Get();
  std::string why;
  EXPECT_FALSE(Receive(b, 0, why).has_value());
  EXPECT_EQ(why, "timed out");

  const auto rawSend = [&](const std::string& body, int fd) {
    iovec iov{const_cast<char*>(body.data()), body.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(cm), &fd, sizeof fd);
    ASSERT_EQ(::sendmsg(a, &msg, 0), static_cast<ssize_t>(body.size()));
  };
  struct Case {
    std::string body;
    std::string why;
  };
  const std::vector<Case> cases = {
      {std::string("\x02\x01", 2), "message of another version"},
      {std::string("\x01\x09", 2), "message of an unknown kind"},
      {std::string("\x01\x04") + std::string(maxPayload + 1, 'x'), "message too long"},
  };
  for (const Case& c : cases) {
    int carried[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, carried), 0);
    rawSend(c.body, carried[0]);
    ::close(carried[0]);
    EXPECT_FALSE(Receive(b, -1, why).has_value());
    EXPECT_EQ(why, c.why);
    // The only other end was the copy that came with the message: closed, so the peer is gone.
    EXPECT_EQ(::send(carried[1], "x", 1, MSG_NOSIGNAL), -1);
    ::close(carried[1]);
  }
  EXPECT_FALSE(Send(a, Kind::done, std::string(maxPayload + 1, 'x')));
  EXPECT_TRUE(isOpen(a));
  pair->first = Fd();
  EXPECT_FALSE(Receive(b, -1, why).has_value());
  EXPECT_EQ(why, "the other process has gone");
}

}  // namespace
}  // namespace comms::handover
