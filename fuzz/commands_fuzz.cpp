// Arbitrary lines typed by a player in a small world: tokenizing, the matcher and every
// command must cope with whatever arrives over the network.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/description.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/thing.h"
#include "attr/wieldable.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "log/log.h"

namespace {

// Feeds each newline-separated piece of the input to one player, first through cmd::Parse and then
// through cmd::Script. The player and the rooms are built on the first call and kept for the life
// of the process, so a line acts on whatever earlier lines and earlier inputs left behind. No
// result is checked, so a failure shows only as a crash, a hang or a sanitizer report.
class discardWriter final : public has::Writer {
 public:
  has::WriteResult Write(std::string_view bytes) override { return {bytes.size(), {}}; }
};

void place(const attr::ThingPtr& thing, const attr::ThingPtr& where) {
  has::Inventory& inventory = attr::FindInventory(*where);
  inventory.Add(thing);
  inventory.Enable(thing);
}

// Two rooms with a door between them, a player with a body and a sword, balls and a box.
attr::ThingPtr makeWorld() {
  static const auto writer = std::make_shared<discardWriter>();
  auto room = [](std::string name) {
    return attr::Thing::New({attr::NewName(std::move(name)), attr::NewDescription("A room."),
                             attr::NewExits(), attr::NewInventory()});
  };
  // The exits below take plain pointers to the rooms' inventories and only the player is returned,
  // so these statics keep both rooms alive.
  static attr::ThingPtr hall = room("Hall");
  static attr::ThingPtr yard = room("Yard");
  attr::FindExits(*hall).Link(attr::East, &attr::FindInventory(*yard));
  attr::FindExits(*yard).Link(attr::West, &attr::FindInventory(*hall));
  // Going up from the hall leads back into it, a move whose origin and destination are the same
  // inventory.
  attr::FindExits(*hall).Link(attr::Up, &attr::FindInventory(*hall));
  place(attr::Thing::New({attr::NewName("the door"), attr::NewAlias({"DOOR"}),
                          attr::NewDoor(attr::East, false, {}, {})}),
        hall);
  // All three balls answer to BALL and two share +RED, so a name can fit several things.
  for (const char* colour : {"+RED", "+BLUE", "+RED"}) {
    place(attr::Thing::New({attr::NewName("a ball"), attr::NewAlias({"BALL", colour})}), hall);
  }
  attr::ThingPtr box =
      attr::Thing::New({attr::NewName("a box"), attr::NewAlias({"BOX"}), attr::NewInventory()});
  place(box, hall);
  place(attr::Thing::New({attr::NewName("a pebble"), attr::NewAlias({"PEBBLE"})}), box);
  attr::ThingPtr player =
      attr::Thing::New({attr::NewName("Fuzz"), attr::NewAlias({"FUZZ"}), attr::NewPlayer(writer),
                        attr::NewInventory(), attr::NewPlayerBody()});
  place(player, hall);
  attr::ThingPtr sword = attr::Thing::New(
      {attr::NewName("a sword"), attr::NewAlias({"SWORD"}), attr::NewWieldable({"HAND"})});
  place(sword, player);
  attr::FindBody(*player).Wield(attr::FindWieldable(*sword));
  return player;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const attr::ThingPtr player = [] {
    logging::SetSink([](std::string_view, std::size_t) {});
    attr::RegisterKinds();
    cmd::handlers::Register();
    return makeWorld();
  }();
  std::string_view in(reinterpret_cast<const char*>(data), size);
  while (!in.empty()) {
    // With no newline left, end is npos and substr takes the rest. "a\n\nb" gives "a", "" and "b";
    // a final newline adds no empty line.
    const std::size_t end = in.find('\n');
    cmd::Parse(player, in.substr(0, end));
    // Runs on the world as Parse has just left it.
    cmd::Script(player, in.substr(0, end));
    in = end == std::string_view::npos ? std::string_view() : in.substr(end + 1);
  }
  return 0;
}
