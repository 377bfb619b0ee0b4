// GMCP over real sockets: what a client that agreed to it and said which packages it supports
// receives (Char.Name, Char.Vitals, Room.Info, Comm.Channel.Text), parsed back as JSON, and
// where each frame comes relative to the text it belongs with; clients that send GMCP the
// server cannot read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "attr/direction.h"
#include "comms/fixture.h"
#include "recordjar/record.h"

namespace comms {
namespace {

using namespace fixture;
using namespace std::string_literals;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string ga = "\xFF\xF9"s;
const std::string doGmcp = "\xFF\xFD\xC9"s;
const std::string dontGmcp = "\xFF\xFE\xC9"s;
const std::string frameStart = "\xFF\xFA\xC9"s;
const std::string se = "\xFF\xF0"s;

// IAC SB GMCP `message` IAC SE, as a client sends it.
std::string gmcp(std::string_view message) {
  return frameStart + std::string(message) + se;
}
std::string supports(std::string_view verb, const json& modules) {
  return gmcp("Core.Supports." + std::string(verb) + " " + modules.dump());
}

// One GMCP frame the server sent: its package, its data parsed back, and where it began.
struct Frame {
  std::string package;
  json data;
  std::size_t at = 0;
};

std::vector<Frame> framesIn(const std::string& bytes) {
  std::vector<Frame> frames;
  for (std::size_t at = bytes.find(frameStart); at != std::string::npos;
       at = bytes.find(frameStart, at + 1)) {
    std::string payload;
    std::size_t i = at + frameStart.size();
    for (; i + 1 < bytes.size() && !(bytes[i] == '\xFF' && bytes[i + 1] == '\xF0'); ++i) {
      payload += bytes[i];
      if (bytes[i] == '\xFF') ++i;  // a doubled IAC
    }
    const std::size_t space = payload.find(' ');
    frames.push_back(
        {payload.substr(0, space), json::parse(payload.substr(space + 1), nullptr, false), at});
  }
  return frames;
}

std::vector<std::string> packagesIn(const std::string& bytes) {
  std::vector<std::string> names;
  for (const Frame& f : framesIn(bytes)) names.push_back(f.package);
  return names;
}

class GmcpTest : public ServerTest {
 protected:
  GmcpTest() {
    config::Server.Telnet = true;
    recordjar::Record ref;
    ref.Set("REF", "GREEN");
    green->Unmarshal(-1, ref);
    ref.Set("REF", "MARKET");
    market->Unmarshal(-1, ref);
    world.Link(green, attr::North, market);
  }

  // Reads until a whole frame of `package` has arrived since the last Take.
  static bool ReadFrame(Peer& p, std::string_view package) {
    const std::string start = frameStart + std::string(package) + " ";
    return p.ReadUntil(start) && p.ReadUntil(se, p.Received().find(start));
  }

  // A new character `name` with the account made and the gender chosen after `negotiation`.
  std::unique_ptr<Peer> Create(const std::string& name, const std::string& negotiation) {
    auto p = Connect();
    p->Send(negotiation);
    for (const std::string& line :
         {""s, "account of " + name, "password of " + name, "password of " + name, name, "m"s}) {
      p->Say(line, ga);
    }
    return p;
  }

  // The same, taken into the game; `entered` gets what arrived up to the entry's vitals.
  std::unique_ptr<Peer> EnterWith(const std::string& name, const std::string& negotiation,
                                  std::string& entered) {
    auto p = Create(name, negotiation);
    p->Take();
    p->Send("1\n");
    EXPECT_TRUE(ReadFrame(*p, "Char.Vitals"));
    entered = p->Take();
    return p;
  }

  // Sends `line` and answers what arrived up to the whole frame of `package`.
  static std::string Until(Peer& p, std::string_view line, std::string_view package) {
    p.Take();
    p.Send(std::string(line) + "\n");
    EXPECT_TRUE(ReadFrame(p, package));
    return p.Take();
  }

  attr::ThingPtr market = world.Location("The market", "Stalls.");
  const std::string all = doGmcp + gmcp(R"(Core.Hello {"client": "test", "version": "1"})") +
                          supports("Set", {"Char 1", "Room 1", "Comm.Channel 1"});
};

TEST_F(GmcpTest, EnteringTellsNameRoomAndVitalsAfterTheRoom) {
  Start();
  std::string entered;
  auto bob = EnterWith("Bob", all, entered);
  const std::vector<Frame> frames = framesIn(entered);
  ASSERT_EQ(packagesIn(entered),
            (std::vector<std::string>{"Char.Name", "Room.Info", "Char.Vitals"}))
      << entered;
  EXPECT_EQ(frames[0].data, (json{{"name", "Bob"}, {"gender", "male"}}));
  EXPECT_EQ(frames[1].data,
            (json{{"num", "GREEN"}, {"name", "The village green"}, {"exits", {{"n", "MARKET"}}}}));
  EXPECT_TRUE(frames[2].data.contains("hp") && frames[2].data.contains("maxhp"));
  // All of it after the room's description.
  EXPECT_LT(entered.find("The village green"), frames[0].at);
}

TEST_F(GmcpTest, RoomInfoFollowsEachDescriptionAfterAMove) {
  Start();
  std::string entered;
  auto bob = EnterWith("Bob", all, entered);
  const std::string north = Until(*bob, "n", "Room.Info");
  const std::vector<Frame> frames = framesIn(north);
  ASSERT_EQ(frames.size(), 1U) << north;
  EXPECT_EQ(frames[0].data,
            (json{{"num", "MARKET"}, {"name", "The market"}, {"exits", {{"s", "GREEN"}}}}));
  // After the description it belongs with, and nothing of the next room's before it.
  EXPECT_LT(north.find("Stalls."), frames[0].at);
  EXPECT_EQ(north.find("Grass."), std::string::npos);
  const std::string south = Until(*bob, "s", "Room.Info");
  ASSERT_EQ(framesIn(south).size(), 1U);
  EXPECT_EQ(framesIn(south)[0].data["num"], "GREEN");
  EXPECT_LT(south.find("Grass."), framesIn(south)[0].at);
}

TEST_F(GmcpTest, VitalsAfterAHitAndChannelTextForSay) {
  Start();
  std::string entered;
  auto bob = EnterWith("Bob", all, entered);
  const json before = framesIn(entered).back().data;

  bob->Take();
  harness::World::Parse(alice, "say Hello \"Bob\", friend");
  ASSERT_TRUE(ReadFrame(*bob, "Comm.Channel.Text"));
  const std::string said = bob->Take();
  const std::vector<Frame> sayFrames = framesIn(said);
  ASSERT_EQ(sayFrames.size(), 1U) << said;
  EXPECT_EQ(sayFrames[0].data,
            (json{{"channel", "say"}, {"talker", "Alice"}, {"text", "Hello \"Bob\", friend"}}));
  EXPECT_LT(said.find("Alice says: Hello"), sayFrames[0].at);

  harness::World::Parse(alice, "hit bob");
  ASSERT_TRUE(ReadFrame(*bob, "Char.Vitals"));
  const std::string hit = bob->Take();
  const std::vector<Frame> hitFrames = framesIn(hit);
  ASSERT_EQ(hitFrames.size(), 1U) << hit;
  EXPECT_EQ(hitFrames[0].data["maxhp"], before["maxhp"]);
  EXPECT_LT(hitFrames[0].data["hp"], before["hp"]);
  EXPECT_LT(hit.find("Alice hits you."), hitFrames[0].at);
}

// Only the packages the client says it supports, and only once it agreed to GMCP; a line
// answered later shows nothing more arrived.
TEST_F(GmcpTest, SendsOnlyWhatTheClientSupports) {
  struct Case {
    std::string negotiation;
    std::vector<std::string> packages;
  };
  const std::vector<Case> cases = {
      {supports("Set", {"Char 1", "Room 1"}), {}},  // never said DO GMCP
      {doGmcp, {}},                                 // agreed, supports nothing
      {doGmcp + supports("Set", {"Room 1"}), {"Room.Info"}},
      {doGmcp + supports("Set", {"Char.Vitals 1"}), {"Char.Vitals"}},
      {doGmcp + supports("Set", {"Room 1"}) + supports("Add", {"Char 1"}) +
           supports("Remove", {"Room"}),
       {"Char.Name", "Char.Vitals"}},
      {doGmcp + supports("Set", {"Char 1", "Room 1"}) + supports("Set", {"Room 1"}), {"Room.Info"}},
      {doGmcp + supports("Set", {"Char 1", "Room 1"}) + dontGmcp, {}},
  };
  Start();
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "Player"s + static_cast<char>('a' + n++);
    auto p = Create(name, c.negotiation);
    p->Take();
    p->Send("1\nlook\n");
    ASSERT_TRUE(p->ReadUntil("Grass."));
    const std::size_t firstLook = p->Received().find("Grass.");
    // The second look's description: everything of the entry has arrived by then.
    ASSERT_TRUE(p->ReadUntil("Grass.", firstLook + 1));
    const std::string got = p->Received().substr(0, p->Received().find("Grass.", firstLook + 1));
    EXPECT_EQ(packagesIn(got), c.packages) << name;
  }
}

TEST_F(GmcpTest, MalformedGmcpIsIgnoredAndLoggedOnce) {
  Start();
  auto p = Connect();
  std::string deep = "Core.Supports.Set " + std::string(5000, '[') + std::string(5000, ']');
  p->Send(doGmcp + gmcp("Core.Supports.Set not json") + gmcp(deep) +
          gmcp(R"(Core.Hello ["not", "an object"])") +
          supports("Set", json::array({json(1), "Room 1"})) +
          supports("Set", json(std::vector<std::string>(100, "Room 1"))) +
          gmcp("Core.Supports.Add [\"" + std::string(100, 'R') + " 1\"]"));
  // DO and DONT flapping gets no answer at all.
  std::string flapping;
  for (int i = 0; i < 1000; ++i) flapping += doGmcp + dontGmcp;
  p->Send(flapping);
  const std::string answer = p->Say("", ga);
  EXPECT_THAT(answer, HasSubstr("Enter text to use for your new account ID"));
  EXPECT_THAT(answer, Not(HasSubstr("\xFF\xFC\xC9"s)));
  p->Send(doGmcp + gmcp("Core.Supports.Set not json either"));
  p->Say("", ga);
  int lines = 0;
  for (const std::string& m : log.Messages()) lines += m == "[0] gmcp: malformed message ignored";
  EXPECT_EQ(lines, 1);
}

// A megabyte of nesting never reaches the JSON parser: past the 16 KiB a subnegotiation may
// hold, the connection ends with one line, and the others play on.
TEST_F(GmcpTest, AMegabyteOfNestingEndsOnlyItsConnection) {
  Start();
  auto other = Connect();
  auto p = Connect();
  p->Send(doGmcp + frameStart + "Core.Supports.Set " + std::string(1 << 20, '['));
  EXPECT_TRUE(p->ReadToEnd());
  EXPECT_TRUE(WaitForLog(log, "[1] connection closed"));
  std::vector<std::string> lines;
  for (const std::string& m : log.Messages()) {
    if (m.starts_with("[1]") && m != "[1] connection closed") lines.push_back(m);
  }
  EXPECT_EQ(lines,
            std::vector<std::string>{"[1] connection error: telnet: subnegotiation too long"});
  EXPECT_THAT(other->Say("", ga), HasSubstr("Enter text to use for your new account ID"));
}

}  // namespace
}  // namespace comms
