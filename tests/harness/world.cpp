/*
 * Builds a small game world in memory, runs commands against it and captures the bytes each player
 * is sent. World makes Things out of attributes, files each in one of three lists that decide how
 * it is freed, and puts everything but locations into an inventory through Place. A player's
 * CaptureWriter is shared between the player attribute, which writes to it, and the world, which
 * empties it through Output. ScopedHandler puts a test's own handler into the command table while
 * it lives. Whatever World made is freed in its destructor, so a test must not use those Things
 * after it.
 */
#include "harness/world.h"

#include <stdexcept>
#include <utility>

#include "attr/alias.h"
#include "attr/description.h"
#include "attr/exits.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/name.h"
#include "attr/narrative.h"
#include "attr/player.h"
#include "cmd/cmd.h"
#include "cmd/handler.h"
#include "cmd/handler_testing.h"
#include "cmd/handlers/handlers.h"

namespace harness {

// Reports the full length as written, so a caller sees no short write. Each call is one append
// under the lock, so two threads' bytes do not mix within a write, and an empty write still
// counts.
has::WriteResult CaptureWriter::Write(std::string_view bytes) {
  std::lock_guard lock(mu_);
  bytes_.append(bytes);
  ++writes_;
  return {bytes.size(), {}};
}

std::string CaptureWriter::Take() {
  std::lock_guard lock(mu_);
  // Reading and emptying happen under one hold of the lock, so a concurrent write lands whole in
  // this result or in the next one. The write count is not reset.
  return std::exchange(bytes_, {});
}

std::size_t CaptureWriter::Writes() const {
  std::lock_guard lock(mu_);
  return writes_;
}

namespace {

// The alias attribute is added only when there are aliases. Callers append their own attributes to
// the result before making the Thing.
std::vector<attr::AttributePtr> named(std::string name, std::vector<std::string> aliases) {
  std::vector<attr::AttributePtr> attributes{attr::NewName(std::move(name))};
  if (!aliases.empty()) attributes.push_back(attr::NewAlias(aliases));
  return attributes;
}

}  // namespace

World::World() {
  cmd::handlers::Register();
}

World::~World() {
  // Players go before the locations they stand in and are freed without asking Freed, so this loop
  // has to stay first.
  for (playerEntry& p : players_) p.thing->Free();
  // A location frees what it holds; only what was taken out of every inventory is left.
  for (attr::ThingPtr& t : locations_) t->Free();
  // This list keeps an item even after a location has freed it, hence the question before each
  // Free.
  for (attr::ThingPtr& t : loose_) {
    if (!t->Freed()) t->Free();
  }
}

attr::ThingPtr World::Location(std::string name, std::string description) {
  attr::ThingPtr t = attr::Thing::New({attr::NewName(std::move(name)),
                                       attr::NewDescription(std::move(description)),
                                       attr::NewExits(), attr::NewInventory()});
  locations_.push_back(t);
  return t;
}

void World::Link(const attr::ThingPtr& from, attr::Direction direction, const attr::ThingPtr& to,
                 bool back) {
  // An exit holds the address of the target's inventory, so `to` must have one or InventoryOf
  // throws. With `back`, a link north from A to B also gives B a link south to A.
  attr::FindExits(*from).Link(direction, &InventoryOf(to));
  if (back) attr::FindExits(*to).Link(attr::Return(direction), &InventoryOf(from));
}

attr::ThingPtr World::Player(std::string name, const attr::ThingPtr& where,
                             std::vector<std::string> aliases) {
  // Both the player attribute and players_ hold this writer, which is how Output can read what the
  // engine wrote.
  auto writer = std::make_shared<CaptureWriter>();
  std::vector<attr::AttributePtr> attributes = named(std::move(name), std::move(aliases));
  attributes.push_back(attr::NewPlayer(writer));
  attributes.push_back(attr::NewInventory());
  attr::ThingPtr t = attr::Thing::New(std::move(attributes));
  // Recorded before Place, so that the destructor still frees the player when `where` has no
  // inventory and Place throws.
  players_.push_back({t, std::move(writer)});
  Place(t, where);
  return t;
}

attr::ThingPtr World::Item(std::string name, const attr::ThingPtr& where,
                           std::vector<std::string> aliases) {
  attr::ThingPtr t = attr::Thing::New(named(std::move(name), std::move(aliases)));
  loose_.push_back(t);
  Place(t, where);
  return t;
}

attr::ThingPtr World::Container(std::string name, const attr::ThingPtr& where,
                                std::vector<std::string> aliases) {
  std::vector<attr::AttributePtr> attributes = named(std::move(name), std::move(aliases));
  // This attribute is what lets the Thing be passed as `where` to a later call.
  attributes.push_back(attr::NewInventory());
  attr::ThingPtr t = attr::Thing::New(std::move(attributes));
  loose_.push_back(t);
  Place(t, where);
  return t;
}

attr::ThingPtr World::Scenery(std::string name, const attr::ThingPtr& where,
                              std::vector<std::string> aliases, std::string description,
                              bool holds) {
  std::vector<attr::AttributePtr> attributes = named(std::move(name), std::move(aliases));
  attributes.push_back(attr::NewDescription(std::move(description)));
  attributes.push_back(attr::NewNarrative());
  // Without `holds`, using this Thing as `where` later ends in the logic_error of InventoryOf.
  if (holds) attributes.push_back(attr::NewInventory());
  attr::ThingPtr t = attr::Thing::New(std::move(attributes));
  loose_.push_back(t);
  Place(t, where);
  return t;
}

void World::Place(const attr::ThingPtr& thing, const attr::ThingPtr& where) {
  has::Inventory& inventory = InventoryOf(where);
  // The lock that guards `inventory` is its outermost one's.
  const attr::HeldLocks lock(inventory.Outermost());
  // Both steps run under one hold of the lock, so a thread that takes the same lock does not meet
  // the Thing added but not yet enabled.
  inventory.Add(thing);
  inventory.Enable(thing);
}

std::string World::Output(const attr::ThingPtr& player) {
  return writerOf(player).Take();
}

void World::ClearOutput() {
  for (playerEntry& p : players_) p.writer->Take();
}

void World::Parse(const attr::ThingPtr& actor, std::string_view line) {
  cmd::Parse(actor, line);
}

std::string World::Script(const attr::ThingPtr& actor, std::string_view line) {
  return cmd::Script(actor, line);
}

has::Inventory& World::InventoryOf(const attr::ThingPtr& thing) {
  has::Inventory& inventory = attr::FindInventory(*thing);
  // The lookup returns a reference even when there is nothing to find, so Found has to be asked
  // before the inventory is used.
  if (!inventory.Found()) throw std::logic_error("the Thing has no inventory");
  return inventory;
}

CaptureWriter& World::writerOf(const attr::ThingPtr& player) {
  for (playerEntry& p : players_) {
    if (p.thing == player) return *p.writer;
  }
  throw std::logic_error("not a player of this world");
}

namespace {

// Adapts a callable to the handler interface. One instance serves all words of a ScopedHandler, so
// state captured by the callable is shared between them.
class functionHandler final : public cmd::handler {
 public:
  explicit functionHandler(ScopedHandler::Process process) : process_(std::move(process)) {}
  void process(cmd::state& s) override { process_(s); }

 private:
  ScopedHandler::Process process_;
};

}  // namespace

ScopedHandler::ScopedHandler(std::initializer_list<std::string_view> words, Process process)
    : words_(words.begin(), words.end()) {
  // Registering first puts the real handlers in the table, where the loop below can find and save
  // them.
  cmd::handlers::Register();
  auto h = std::make_shared<functionHandler>(std::move(process));
  for (const std::string& word : words_) {
    replaced_.push_back(cmd::SharedHandler(word));
    cmd::addHandler(h, {word});
  }
}

ScopedHandler::~ScopedHandler() {
  for (std::size_t i = 0; i < words_.size(); ++i) {
    // A null entry means the word had no handler before, so it is removed instead of filed again.
    if (replaced_[i] != nullptr) {
      cmd::addHandler(replaced_[i], {words_[i]});
    } else {
      cmd::RemoveHandlers({words_[i]});
    }
  }
}

}  // namespace harness
