#pragma once
// The GMCP data the game sends beside its text: Room.Info with a room's description and
// Comm.Channel.Text with each message of SAY, SHOUT, TELL and WHISPER. The JSON is built only
// when a recipient's connection takes the package, so players without GMCP pay one cheap
// question each. Each Player holds its data until the text it belongs with is delivered.
//
// Thread-safety: called by handlers holding the locks of the inventories they read.

#include <string_view>

#include "attr/thing.h"
#include "has/inventory.h"

namespace cmd::handlers {

// Room.Info of `location` (num, name, exits by short direction word) to `player`.
void SendRoomInfo(const attr::Thing& player, const attr::Thing& location);

inline constexpr std::string_view channelSay = "say";
inline constexpr std::string_view channelShout = "shout";
inline constexpr std::string_view channelTell = "tell";
inline constexpr std::string_view channelWhisper = "whisper";

// Comm.Channel.Text of `words` said by `talker` on `channel` ("say", "shout", "tell",
// "whisper"), to whoever of the recipients takes it.
class ChannelText {
 public:
  ChannelText(std::string_view channel, std::string_view talker, std::string_view words)
      : channel_(channel), talker_(talker), words_(words) {}
  // To `player`.
  void To(const attr::Thing& player);
  // To every player in `where` but `skip`, unless it is crowded (its observers hear nothing).
  void ToPlayersIn(const has::Inventory& where, const attr::Thing* skip);

 private:
  std::string_view channel_, talker_, words_;
  std::string json_;  // built at the first recipient that takes it
};

}  // namespace cmd::handlers
