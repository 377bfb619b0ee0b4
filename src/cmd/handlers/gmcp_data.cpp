/*
 * Builds JSON for players whose connection asks for the package and hands it to their Player.
 * WantsData is asked before any JSON is made. Room.Info is built anew for its one player, while
 * ChannelText keeps its text after the first taker and sends the same string to later ones.
 */
#include "cmd/handlers/gmcp_data.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "attr/direction.h"
#include "attr/exits.h"
#include "attr/name.h"
#include "attr/player.h"
#include "zones/world.h"

namespace cmd::handlers {
namespace {

// Indexed by direction number, so the order must stay that of attr::Direction.
constexpr std::array<std::string_view, attr::exitCount> shortDirections{
    "n", "ne", "e", "se", "s", "sw", "w", "nw", "u", "d",
};

// Invalid UTF-8 from a data file becomes U+FFFD instead of failing the dump.
std::string dump(const nlohmann::json& value) {
  // Indent -1 gives compact JSON on one line; false leaves non-ASCII text as UTF-8 instead of
  // escaping it.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void SendRoomInfo(const attr::Thing& player, const attr::Thing& location) {
  has::Player& p = attr::FindPlayer(player);
  if (!p.WantsData("Room.Info")) return;
  // Made an object at once, so a room without exits sends {} and not null.
  nlohmann::json exits = nlohmann::json::object();
  const has::Exits& ways = attr::FindExits(location);
  for (has::Direction d = 0; d < attr::exitCount; ++d) {
    const has::Inventory* to = ways.LeadsTo(d);
    const attr::Thing* there = to == nullptr ? nullptr : to->Parent();
    if (there != nullptr) exits[std::string(shortDirections[d])] = there->Ref();
  }
  nlohmann::json info = {{"num", location.Ref()},
                         {"name", attr::FindName(location).NameText("Somewhere")}};
  // A location the loader did not make (none in a running server) has no zone to tell.
  if (std::string zone = zones::LoadedZoneOf(location); !zone.empty())
    info["zone"] = std::move(zone);
  info["exits"] = std::move(exits);
  p.SendData("Room.Info", dump(info));
}

void ChannelText::To(const attr::Thing& player) {
  has::Player& p = attr::FindPlayer(player);
  if (!p.WantsData("Comm.Channel.Text")) return;
  // A dumped object is at least "{}", so an empty json_ can only mean not built yet.
  if (json_.empty()) {
    json_ = dump({{"channel", channel_}, {"talker", talker_}, {"text", words_}});
  }
  p.SendData("Comm.Channel.Text", json_);
}

void ChannelText::ToPlayersIn(const has::Inventory& where, const attr::Thing* skip) {
  if (where.Crowded()) return;
  for (const attr::ThingPtr& player : where.Players()) {
    if (player.get() != skip) To(*player);
  }
}

}  // namespace cmd::handlers
