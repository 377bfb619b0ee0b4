#pragma once
// A small world built in code for the tests of commands: locations with exits, players whose
// output is captured, and items. Commands run through the real engine; Output returns exactly
// the bytes a player received since it was last asked.
//
// The world frees everything it made when it goes, so Things never outlive a test.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <functional>
#include <initializer_list>

#include "attr/direction.h"
#include "attr/thing.h"
#include "has/inventory.h"
#include "has/player.h"

namespace cmd {
class handler;
class state;
}  // namespace cmd

namespace harness {

// Records the bytes written to one player; safe to write from many threads.
class CaptureWriter final : public has::Writer {
 public:
  has::WriteResult Write(std::string_view bytes) override;
  // Everything written since the last Take, and forgets it.
  std::string Take();
  // How many writes arrived so far.
  std::size_t Writes() const;

 private:
  mutable std::mutex mu_;
  std::string bytes_;
  std::size_t writes_ = 0;
};

// What a player with the brief prompt sees after each delivery.
inline constexpr std::string_view prompt = "\033[35m>";

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A location with a name, a description, exits and an inventory.
  attr::ThingPtr Location(std::string name, std::string description = "");
  // An exit from `from` leading `direction` to `to`; with `back`, the opposite way too.
  void Link(const attr::ThingPtr& from, attr::Direction direction, const attr::ThingPtr& to,
            bool back = true);
  // A connected player with the brief prompt, in play at `where`.
  attr::ThingPtr Player(std::string name, const attr::ThingPtr& where,
                        std::vector<std::string> aliases = {});
  // A plain item in play in `where`'s inventory (a location, a container, a creature).
  attr::ThingPtr Item(std::string name, const attr::ThingPtr& where,
                      std::vector<std::string> aliases = {});
  // An item that holds other Things.
  attr::ThingPtr Container(std::string name, const attr::ThingPtr& where,
                           std::vector<std::string> aliases = {});
  // Fixed scenery with a description, among `where`'s narratives; with `holds`, it has an
  // inventory too (a desk, a well).
  attr::ThingPtr Scenery(std::string name, const attr::ThingPtr& where,
                         std::vector<std::string> aliases, std::string description,
                         bool holds = false);
  // Puts a Thing made elsewhere into play in `where`.
  void Place(const attr::ThingPtr& thing, const attr::ThingPtr& where);

  // The bytes `player` received since the last call.
  std::string Output(const attr::ThingPtr& player);
  // Drops what every player has received so far.
  void ClearOutput();

  // Runs a typed line or a scripted command through the engine.
  static void Parse(const attr::ThingPtr& actor, std::string_view line);
  static std::string Script(const attr::ThingPtr& actor, std::string_view line);

  // The inventory of a Thing that has one.
  static has::Inventory& InventoryOf(const attr::ThingPtr& thing);

 private:
  CaptureWriter& writerOf(const attr::ThingPtr& player);

  struct playerEntry {
    attr::ThingPtr thing;
    std::shared_ptr<CaptureWriter> writer;
  };
  std::vector<attr::ThingPtr> locations_;
  std::vector<attr::ThingPtr> loose_;  // placed items, for freeing
  std::vector<playerEntry> players_;
};

// A stand-in handler filed under `words` for as long as it lives; the handlers it stood in
// for are filed again afterwards.
class ScopedHandler {
 public:
  using Process = std::function<void(cmd::state&)>;
  ScopedHandler(std::initializer_list<std::string_view> words, Process process);
  ~ScopedHandler();
  ScopedHandler(const ScopedHandler&) = delete;
  ScopedHandler& operator=(const ScopedHandler&) = delete;

 private:
  std::vector<std::string> words_;
  std::vector<std::shared_ptr<cmd::handler>> replaced_;  // one a word, null for none
};

}  // namespace harness
