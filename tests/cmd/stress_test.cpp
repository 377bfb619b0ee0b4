// The shipped world under load: a dozen players typing real commands (looking, moving, getting,
// dropping and junking, opening doors, putting into and taking from containers, reading and
// dumping, talking and fighting to the death, coming back after each) while the
// world's timed events fire on a fake clock, and stand-in commands, run by locations and by
// Things inside containers, move Things into and out of containers, push players about, make new
// Things, take some out of the world for a while and free others. Afterwards every Thing is in
// exactly one inventory, its Locate agrees, nothing freed is anywhere and every player was
// answered. Meant for ThreadSanitizer and AddressSanitizer too: a race or a walk into freed memory
// shows there even when the census passes.
//
// Every thread runs a fixed, seeded sequence of a fixed length; only the interleaving varies.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "attr/alias.h"
#include "attr/body.h"
#include "attr/cleanup.h"
#include "attr/door.h"
#include "attr/exits.h"
#include "attr/health.h"
#include "attr/held_locks.h"
#include "attr/inventory.h"
#include "attr/kinds.h"
#include "attr/locate.h"
#include "attr/name.h"
#include "attr/player.h"
#include "attr/reset.h"
#include "attr/schedule.h"
#include "attr/thing.h"
#include "cmd/cmd.h"
#include "cmd/handlers/handlers.h"
#include "cmd/state.h"
#include "command_fixture.h"
#include "config/config.h"
#include "config/testing.h"
#include "config/random.h"
#include "event/clock.h"
#include "event/queue.h"
#include "harness/world.h"
#include "has/action.h"
#include "has/body.h"
#include "has/door.h"
#include "has/exits.h"
#include "has/player.h"
#include "has/start.h"
#include "message/buffer.h"
#include "message/buffers.h"
#include "support/log_capture.h"
#include "zones/world.h"

namespace cmd {
namespace {

using namespace std::chrono_literals;
using harness::ScopedHandler;

constexpr int playerCount = 12;
constexpr int commandsPerPlayer = 30'000;
constexpr int stagehandCount = 3;
constexpr int scriptsPerStagehand = 30'000;
// The clock moves one step each time the players have done another share of their commands,
// so that the events fall among the commands however fast the threads run.
constexpr int clockSteps = 1'000;
constexpr auto clockStep = 1min;
constexpr unsigned eventWorkers = 3;
// How deep the stand-ins nest Things, the location counting as 1: well inside attr::maxNesting.
constexpr std::size_t deepest = 8;

constexpr std::string_view directions[] = {
    "N",     "NE",        "E",    "SE",        "S",         "SW",   "W",
    "NW",    "U",         "D",    "NORTH",     "NORTHEAST", "EAST", "SOUTHEAST",
    "SOUTH", "SOUTHWEST", "WEST", "NORTHWEST", "UP",        "DOWN"};
// What locations run, each word as likely as its repeats make it.
constexpr std::string_view locationScripts[] = {
    "$STASH", "$STASH", "$STASH",  "$SCATTER",  "$SCATTER",  "$SCATTER", "$GIVE",  "$GIVE",
    "$GIVE",  "$JUNK",  "$JUNK",   "$MAKE",     "$MAKE",     "$SWING",   "$SWING", "$SHOVE",
    "$SHOVE", "$LIFT",  "$RETURN", "INVENTORY", "INVENTORY", "LOOK"};
// What Things inside containers run, the same way.
constexpr std::string_view nestedScripts[] = {
    "LOOK",   "LOOK",   "INVENTORY", "INVENTORY", "EXAMINE PEBBLE", "EXAMINE BAG", "N",    "E",
    "$STASH", "$STASH", "$STASH",    "$SCATTER",  "$SCATTER",       "$SCATTER",    "$JUNK"};

// A script line: the stand-ins take their choices from the number that follows them.
std::string scriptLine(std::string_view script, const std::string& n) {
  return script.starts_with('$') ? std::string(script) + " " + n : std::string(script);
}

// Counts what a player is sent, keeping nothing.
class CountingWriter final : public has::Writer {
 public:
  has::WriteResult Write(std::string_view bytes) override {
    writes_.fetch_add(1, std::memory_order_relaxed);
    // What a word without a handler gets ("Eh?") or a "$" word typed ("Ehh?"): the players type
    // only real commands, so neither may reach them.
    if (bytes.find("Eh?") != std::string_view::npos ||
        bytes.find("Ehh?") != std::string_view::npos) {
      refused_.fetch_add(1, std::memory_order_relaxed);
    }
    return {bytes.size(), {}};
  }
  std::size_t Writes() const { return writes_.load(); }
  std::size_t Refused() const { return refused_.load(); }

 private:
  std::atomic<std::size_t> writes_{0};
  std::atomic<std::size_t> refused_{0};
};

// What the stand-ins share with the test: Things they put inside containers (actors for later
// scripts), and for the census the Things they made, freed or took out for a while. Its lock
// is taken inside handlers, under inventory locks, and never held while a command runs.
class Backstage {
 public:
  void Nested(const attr::ThingPtr& t) {
    std::lock_guard lock(mu_);
    if (nested_.size() < nestedCap) {
      nested_.push_back(t);
    } else {
      nested_[replace_++ % nestedCap] = t;
    }
  }
  attr::ThingPtr AnyNested(std::uint64_t n) const {
    std::lock_guard lock(mu_);
    return nested_.empty() ? nullptr : nested_[n % nested_.size()];
  }
  void Made(const attr::ThingPtr& t) {
    std::lock_guard lock(mu_);
    made_.push_back(t);
  }
  void Freed(const attr::ThingPtr& t) {
    std::lock_guard lock(mu_);
    freed_.push_back(t);
  }
  std::vector<attr::ThingPtr> AllMade() const {
    std::lock_guard lock(mu_);
    return made_;
  }
  std::vector<attr::ThingPtr> AllFreed() const {
    std::lock_guard lock(mu_);
    return freed_;
  }
  // Out of the world for a while, neither freed nor in any inventory.
  void Aside(const attr::ThingPtr& t) {
    std::lock_guard lock(mu_);
    aside_.push_back(t);
  }
  attr::ThingPtr TakeAside(std::size_t n) {
    std::lock_guard lock(mu_);
    if (aside_.empty()) return nullptr;
    const auto at = aside_.begin() + static_cast<std::ptrdiff_t>(n % aside_.size());
    attr::ThingPtr t = *at;
    aside_.erase(at);
    return t;
  }
  std::vector<attr::ThingPtr> AllAside() const {
    std::lock_guard lock(mu_);
    return aside_;
  }

 private:
  static constexpr std::size_t nestedCap = 512;
  mutable std::mutex mu_;
  std::vector<attr::ThingPtr> nested_;  // Guarded by mu_.
  std::size_t replace_ = 0;             // Guarded by mu_.
  std::vector<attr::ThingPtr> made_;    // Guarded by mu_.
  std::vector<attr::ThingPtr> freed_;   // Guarded by mu_.
  std::vector<attr::ThingPtr> aside_;   // Guarded by mu_.
};

// --- The stand-ins. Each takes its choices from the number it is given, so that a round run
// again with more locks chooses the same unless the world changed meanwhile.

std::size_t choice(const state& s) {
  std::size_t n = 0;
  if (!s.words.empty()) {
    std::from_chars(s.words[0].data(), s.words[0].data() + s.words[0].size(), n);
  }
  return n;
}

// Where a stand-in works: the inventory the actor is in, or a location's own.
has::Inventory* workplace(const state& s) {
  if (s.where != nullptr) return s.where.get();
  if (s.actor->HasAttr<has::Exits>()) return &attr::FindInventory(*s.actor);
  return nullptr;
}

// The location whose lock covers `i`.
const attr::Thing& locationOf(has::Inventory& i) {
  return *i.Outermost().Parent();
}

std::vector<has::Inventory*> around(has::Inventory& i) {
  return attr::FindExits(locationOf(i)).Surrounding();
}

// Things in play here that may be moved about: no players, no doors (a door stays in the
// doorway its other side faces).
std::vector<attr::ThingPtr> loose(const has::Inventory& i) {
  std::vector<attr::ThingPtr> out;
  for (const attr::ThingPtr& t : i.Contents()) {
    if (!t->HasAttr<has::Door>()) out.push_back(t);
  }
  return out;
}

// Things in play here that hold other Things, creatures aside (their slots name what they
// carry); players with them or not.
std::vector<attr::ThingPtr> holders(const has::Inventory& i, bool players) {
  std::vector<attr::ThingPtr> out;
  if (players) out = i.Players();
  for (const attr::ThingPtr& t : loose(i)) {
    if (attr::FindInventory(*t).Found() && !t->HasAttr<has::Body>()) out.push_back(t);
  }
  return out;
}

// The nesting of `i`'s Thing: 1 for a location's own inventory.
std::size_t levelOf(const has::Inventory& i) {
  std::size_t level = 1;
  for (const attr::Thing* t = i.Parent(); t != nullptr && !t->HasAttr<has::Exits>(); ++level) {
    const has::Inventory* in = attr::FindLocate(*t).Where();
    t = in == nullptr ? nullptr : in->Parent();
  }
  return level;
}

// 1 for a Thing holding nothing, one more for each level of containers inside it.
std::size_t heightOf(const attr::Thing& t, std::size_t depth = 0) {
  const has::Inventory& i = attr::FindInventory(t);
  std::size_t inner = 0;
  if (i.Found() && depth <= attr::maxNesting) {
    for (const auto& list : {i.Everything(), i.Disabled()}) {
      for (const attr::ThingPtr& c : list) inner = std::max(inner, heightOf(*c, depth + 1));
    }
  }
  return inner + 1;
}

message::Buffer* onlookers(const state& s, has::Inventory& i) {
  return s.msg.Observers.Find(&i.Outermost());
}

// $STASH n: puts a loose Thing here into a container here.
void stash(state& s, Backstage& stage) {
  has::Inventory* here = workplace(s);
  if (here == nullptr) return;
  const std::size_t n = choice(s);
  const std::vector<attr::ThingPtr> items = loose(*here);
  const std::vector<attr::ThingPtr> bins = holders(*here, false);
  if (items.empty() || bins.empty()) return;
  const attr::ThingPtr& item = items[n % items.size()];
  const attr::ThingPtr& bin = bins[n / 7 % bins.size()];
  has::Inventory& into = attr::FindInventory(*bin);
  if (item == bin || levelOf(into) + heightOf(*item) > deepest) return;
  here->Move(item, into);
  stage.Nested(item);
  message::SendInfo(onlookers(s, *here), "Something rustles.");
  s.ok = true;
}

// $SCATTER n: takes a Thing out of a container or a player here and leaves it lying here or,
// every third time, in a neighbouring location, where its clean-up starts.
void scatter(state& s, Backstage&) {
  has::Inventory* here = workplace(s);
  if (here == nullptr) return;
  const std::size_t n = choice(s);
  const std::vector<attr::ThingPtr> bins = holders(*here, true);
  if (bins.empty()) return;
  has::Inventory& from = attr::FindInventory(*bins[n % bins.size()]);
  const std::vector<attr::ThingPtr> items = loose(from);
  if (items.empty()) return;
  const attr::ThingPtr& item = items[n / 7 % items.size()];
  has::Inventory* to = here;
  if (const std::vector<has::Inventory*> next = around(*here); n % 3 == 0 && !next.empty()) {
    to = next[n / 3 % next.size()];
  }
  if (!s.CanLock(to)) return s.AddLock(to);
  if (levelOf(*to) + heightOf(*item) > deepest) return;
  from.Move(item, *to);
  // Clean-ups are for what lies about; one queued for a carried Thing would run as the player.
  if (!to->Carried()) attr::FindCleanup(*item).Schedule();
  message::SendInfo(onlookers(s, *to), "Something drops.");
  s.ok = true;
}

// $GIVE n: hands a loose Thing here to a player here; a spawning one hands out a copy.
void give(state& s, Backstage& stage) {
  has::Inventory* here = workplace(s);
  if (here == nullptr) return;
  const std::size_t n = choice(s);
  const std::vector<attr::ThingPtr> players = here->Players();
  const std::vector<attr::ThingPtr> items = loose(*here);
  if (players.empty() || items.empty()) return;
  has::Inventory& into = attr::FindInventory(*players[n / 7 % players.size()]);
  attr::ThingPtr item = items[n % items.size()];
  if (levelOf(into) + heightOf(*item) > deepest) return;
  if (has::Reset& reset = attr::FindReset(*item); reset.Spawnable()) {
    has::Inventory* origin = attr::FindLocate(*item).Origin();
    if (!s.CanLock(origin)) return s.AddLock(origin);
    item = reset.Spawn();
    if (item == nullptr) return;
    stage.Made(item);
  }
  attr::FindCleanup(*item).Abort();
  here->Move(item, into);
  stage.Nested(item);
  message::SendInfo(onlookers(s, *here), "Something changes hands.");
  s.ok = true;
}

// $JUNK n: takes a loose Thing, lying here or inside a container or a player here, out of the
// world and frees it; odd choices reach into a neighbouring location.
void junk(state& s, Backstage& stage) {
  has::Inventory* from = workplace(s);
  if (from == nullptr) return;
  const std::size_t n = choice(s);
  if (const std::vector<has::Inventory*> next = around(*from); n % 2 == 1 && !next.empty()) {
    from = next[n / 2 % next.size()];
    if (!s.CanLock(from)) return s.AddLock(from);
  }
  // What acts by itself stays (unless it is inside what goes), so that the world's events keep
  // coming.
  std::vector<attr::ThingPtr> victims;
  auto consider = [&](const has::Inventory& i) {
    for (const attr::ThingPtr& t : loose(i)) {
      if (!t->HasAttr<has::Action>()) victims.push_back(t);
    }
  };
  consider(*from);
  for (const attr::ThingPtr& bin : holders(*from, true)) consider(attr::FindInventory(*bin));
  if (victims.empty()) return;
  const attr::ThingPtr victim = victims[n % victims.size()];
  has::Inventory* in = attr::FindLocate(*victim).Where();
  in->Disable(victim);
  in->Remove(victim);
  stage.Freed(victim);
  victim->Free();
  message::SendInfo(onlookers(s, *from), "Something vanishes.");
  s.ok = true;
}

// $LIFT n: takes a container here out of the world, contents and all, without freeing it:
// whatever inside it runs a command meanwhile must find itself nowhere and do nothing.
void lift(state& s, Backstage& stage) {
  has::Inventory* here = workplace(s);
  if (here == nullptr) return;
  const std::vector<attr::ThingPtr> bins = holders(*here, false);
  if (bins.empty()) return;
  const attr::ThingPtr bin = bins[choice(s) % bins.size()];
  attr::FindCleanup(*bin).Abort();
  here->Disable(bin);
  here->Remove(bin);
  stage.Aside(bin);
  message::SendInfo(onlookers(s, *here), "Something is lifted away.");
  s.ok = true;
}

// $RETURN n: puts a container taken out by $LIFT back into the world, here.
void putBack(state& s, Backstage& stage) {
  has::Inventory* here = workplace(s);
  if (here == nullptr) return;
  const attr::ThingPtr bin = stage.TakeAside(choice(s));
  if (bin == nullptr) return;
  // Nobody else can reach it until it is placed.
  if (levelOf(*here) + heightOf(*bin) > deepest) return stage.Aside(bin);
  here->Add(bin);
  here->Enable(bin);
  message::SendInfo(onlookers(s, *here), "Something is set down.");
  s.ok = true;
}

// $MAKE n: a new pebble (which gets cleaned up) or bag, here.
void make(state& s, Backstage& stage) {
  has::Inventory* here = workplace(s);
  if (here == nullptr || levelOf(*here) + 1 > deepest) return;
  const attr::ThingPtr t =
      choice(s) % 3 == 0 ? attr::Thing::New({attr::NewName("a canvas bag"), attr::NewAlias({"BAG"}),
                                             attr::NewInventory()})
                         : attr::Thing::New({attr::NewName("a pebble"), attr::NewAlias({"PEBBLE"}),
                                             attr::NewCleanup(1min, 1min)});
  here->Add(t);
  here->Enable(t);
  if (!here->Carried()) attr::FindCleanup(*t).Schedule();
  stage.Made(t);
  message::SendInfo(onlookers(s, *here), "Something appears.");
  s.ok = true;
}

// $SWING n: opens or closes a door of this location, holding both its sides locked.
void swing(state& s, Backstage&) {
  has::Inventory* here = workplace(s);
  if (here == nullptr || &here->Outermost() != here) return;
  std::vector<attr::ThingPtr> doors;
  for (const attr::ThingPtr& t : here->Contents()) {
    if (t->HasAttr<has::Door>()) doors.push_back(t);
  }
  if (doors.empty()) return;
  has::Door& door = attr::FindDoor(*doors[choice(s) % doors.size()]);
  has::Inventory* other = attr::FindExits(locationOf(*here)).LeadsTo(door.Direction());
  if (!s.CanLock(other)) return s.AddLock(other);
  if (door.Opened()) {
    door.Close();
  } else {
    door.Open();
  }
  message::SendInfo(onlookers(s, *here), "A door swings.");
  s.ok = true;
}

// $SHOVE n: pushes a player here into a neighbouring location, while the player's own commands
// may be finding their locks.
void shove(state& s, Backstage&) {
  has::Inventory* here = workplace(s);
  if (here == nullptr) return;
  const std::size_t n = choice(s);
  const std::vector<attr::ThingPtr> players = here->Players();
  const std::vector<has::Inventory*> next = around(*here);
  if (players.empty() || next.empty()) return;
  has::Inventory* to = next[n / 7 % next.size()];
  if (!s.CanLock(to)) return s.AddLock(to);
  here->Move(players[n % players.size()], *to);
  message::SendInfo(onlookers(s, *to), "Someone stumbles in.");
  s.ok = true;
}

// --- The players.

// Health that only blows change: a player dies after six.
attr::AttributePtr frozenHealth() {
  return attr::NewHealth(30, 30, 0, std::chrono::seconds(0), [] {
    return std::chrono::system_clock::time_point(std::chrono::hours(1));
  });
}

// Puts a player who is in no location into play at `start`, healed, as entering the game does.
void enter(const attr::ThingPtr& player, const attr::Thing& start) {
  has::Inventory& at = attr::FindInventory(start);
  const attr::HeldLocks lock(at, attr::FindInventory(*player));
  has::Health& health = attr::FindHealth(*player);
  health.Adjust(health.State().maximum);
  at.Add(player);
  at.Enable(player);
}

// --- The census.

struct Census {
  std::map<const attr::Thing*, int> seen;
  std::vector<std::string> faults;

  void fault(std::string what) {
    if (faults.size() < 20) faults.push_back(std::move(what));
  }
};

std::string nameOf(const attr::Thing& t) {
  return attr::FindName(t).NameText("?") + " " + t.UID();
}

// Counts every Thing in `i` and, through containers, everything inside them.
void count(has::Inventory& i, std::size_t level, Census& c) {
  if (level > attr::maxNesting) {
    c.fault("nested deeper than attr::maxNesting: " + nameOf(*i.Parent()));
    return;
  }
  for (const auto& list : {i.Everything(), i.Disabled()}) {
    for (const attr::ThingPtr& t : list) {
      ++c.seen[t.get()];
      if (t->Freed()) c.fault("freed but in the world: " + nameOf(*t));
      if (attr::FindLocate(*t).Where() != &i) {
        c.fault(nameOf(*t) + " is held by " + nameOf(*i.Parent()) + " but locates elsewhere");
      }
      if (has::Inventory& inner = attr::FindInventory(*t); inner.Found()) {
        count(inner, level + 1, c);
      }
    }
  }
}

// Every Thing inside `i`, at any depth.
void collect(has::Inventory& i, std::size_t level, std::vector<attr::ThingPtr>& out) {
  if (level > attr::maxNesting) return;
  for (const auto& list : {i.Everything(), i.Disabled()}) {
    for (const attr::ThingPtr& t : list) {
      out.push_back(t);
      if (has::Inventory& inner = attr::FindInventory(*t); inner.Found()) {
        collect(inner, level + 1, out);
      }
    }
  }
}

// The location a player stands in, as far as a thread holding no lock can tell.
const attr::Thing* standingIn(const attr::Thing& player) {
  const std::shared_ptr<has::Locate> locate = player.FindAttrRef<has::Locate>();
  const has::InventoryPtr where = locate == nullptr ? nullptr : locate->WhereRef();
  return where == nullptr ? nullptr : where->Parent();
}

// The shipped world with its timed events on a queue of the test's own, over a fake clock.
class StressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::ResetDefaults();
    config::SeedRandom(20261224);
    config::Debug.AllowDump = true;
    attr::RegisterKinds();
    handlers::Register();
    previousQueue_ = attr::QueueEvent;
    previousClock_ = attr::EventClock;
    attr::QueueEvent = event::QueueHook(queue_);
    attr::EventClock = [this] { return clock_.Now(); };
    world_ = zones::LoadFrom(BRENMOR_SHIPPED_DATA);
    ASSERT_EQ(world_->zones.size(), 4u);
    for (const std::string& ref : world_->loadOrder) {
      const zones::zone& z = world_->zones.at(ref);
      for (const std::string& lr : z.locationOrder) locations_.push_back(z.locations.at(lr).thing);
    }
  }

  void TearDown() override {
    queue_.Stop();
    for (const attr::ThingPtr& p : players_) p->Free();
    world_.reset();
    attr::QueueEvent = previousQueue_;
    attr::EventClock = previousClock_;
    config::ResetDefaults();
  }

  const testing_support::LogCapture log_;
  event::FakeClock clock_;
  std::atomic<std::size_t> events_{0};
  event::EventQueue queue_{
      clock_,
      {[this](const attr::ThingPtr& thing, std::string_view input) {
         events_.fetch_add(1, std::memory_order_relaxed);
         return Script(thing, input);
       },
       [](const attr::Thing& thing) { return attr::FindName(thing).NameText("Unknown"); }},
      eventWorkers};
  attr::QueueEventHook previousQueue_;
  attr::EventClockHook previousClock_;
  std::unique_ptr<zones::World> world_;
  std::vector<attr::ThingPtr> locations_;
  std::vector<attr::ThingPtr> players_;
};

TEST_F(StressTest, PlayersEventsAndStandInsKeepEveryThingInOnePlace) {
  Backstage stage;
  const ScopedHandler stashing({"$STASH"}, [&](state& s) { stash(s, stage); });
  const ScopedHandler scattering({"$SCATTER"}, [&](state& s) { scatter(s, stage); });
  const ScopedHandler giving({"$GIVE"}, [&](state& s) { give(s, stage); });
  const ScopedHandler junking({"$JUNK"}, [&](state& s) { junk(s, stage); });
  const ScopedHandler making({"$MAKE"}, [&](state& s) { make(s, stage); });
  const ScopedHandler swinging({"$SWING"}, [&](state& s) { swing(s, stage); });
  const ScopedHandler shoving({"$SHOVE"}, [&](state& s) { shove(s, stage); });
  const ScopedHandler lifting({"$LIFT"}, [&](state& s) { lift(s, stage); });
  const ScopedHandler returning({"$RETURN"}, [&](state& s) { putBack(s, stage); });
  // No event may run once the stand-ins are gone.
  struct stopFirst {
    event::EventQueue& queue;
    ~stopFirst() { queue.Stop(); }
  } const stop{queue_};

  // What is in the world at the start, what players may examine where, and the Things inside
  // containers that scripts start out with as actors.
  std::vector<attr::ThingPtr> initial;
  std::map<const attr::Thing*, std::vector<std::string>> present;
  std::map<const attr::Thing*, attr::ThingPtr> byAddress;
  std::vector<attr::ThingPtr> starts;
  for (const attr::ThingPtr& location : locations_) {
    byAddress[location.get()] = location;
    has::Inventory& inventory = attr::FindInventory(*location);
    const attr::HeldLocks lock(inventory);
    std::vector<std::string>& aliases = present[location.get()];
    aliases = {"PEBBLE", "BAG"};
    for (const attr::ThingPtr& t : inventory.Everything()) {
      for (const std::string& alias : attr::FindAlias(*t).Aliases()) {
        if (!alias.starts_with('#')) aliases.push_back(alias);
      }
    }
    const std::size_t before = initial.size();
    collect(inventory, 1, initial);
    for (std::size_t i = before; i < initial.size(); ++i) {
      if (attr::FindLocate(*initial[i]).Where() != &inventory) stage.Nested(initial[i]);
    }
    if (location->HasAttr<has::Start>()) starts.push_back(location);
  }
  ASSERT_FALSE(starts.empty());
  std::vector<std::string> everyAlias;
  for (const auto& [location, aliases] : present) {
    everyAlias.insert(everyAlias.end(), aliases.begin(), aliases.end());
  }

  std::vector<std::shared_ptr<CountingWriter>> writers;
  for (int i = 0; i < playerCount; ++i) {
    writers.push_back(std::make_shared<CountingWriter>());
    const std::string name = "Player" + std::to_string(i);
    players_.push_back(attr::Thing::New({attr::NewName(name), attr::NewAlias({name, "PLAYER"}),
                                         attr::NewPlayer(writers.back()), attr::NewInventory(),
                                         attr::NewPlayerBody(), frozenHealth()}));
    enter(players_.back(), *starts[i % starts.size()]);
  }

  constexpr long playerCommands = long{playerCount} * commandsPerPlayer;
  command_fixture::Progress progress(playerCommands / clockSteps);
  std::vector<std::thread> threads;
  for (int i = 0; i < playerCount; ++i) {
    threads.emplace_back([&, i] {
      std::mt19937_64 rng(1000 + i);
      const attr::ThingPtr& me = players_[i];
      for (int c = 0; c < commandsPerPlayer; ++c) {
        const std::uint64_t r = rng() % 100;
        const std::uint64_t n = rng();
        // Killed: back at a start, as the front end brings a player back from the menu.
        if (standingIn(*me) == nullptr) enter(me, *starts[n % starts.size()]);
        const auto it = present.find(standingIn(*me));
        const std::string here =
            it == present.end() ? std::string("PEBBLE") : it->second[n % it->second.size()];
        const std::string anywhere = everyAlias[n % everyAlias.size()];
        if (r < 10) {
          Parse(me, "LOOK");
        } else if (r < 25) {
          Parse(me, "EXAMINE " + here);
        } else if (r < 33) {
          Parse(me, "INVENTORY");
        } else if (r < 45) {
          Parse(me, "GET " + (n % 5 == 0 ? "ALL " + here : here));
        } else if (r < 55) {
          Parse(me, "DROP " + anywhere);
        } else if (r < 59) {
          Parse(me, "JUNK " + (n % 2 == 0 ? here : anywhere));
        } else if (r < 63) {
          Parse(me, "SAY Anyone about?");
        } else if (r < 65) {
          Parse(me, "SHOUT Over here!");
        } else if (r < 70) {
          Parse(me, "HIT " + (n % 2 == 0 ? std::string("PLAYER")
                                         : "Player" + std::to_string(n % playerCount)));
        } else if (r < 73) {
          Parse(me, (n % 2 == 0 ? "OPEN " : "CLOSE ") + here);
        } else if (r < 77) {
          Parse(me, "PUT " + anywhere + " " + here);
        } else if (r < 81) {
          Parse(me, "TAKE " + (n % 3 == 0 ? "ALL " + anywhere : anywhere) + " " + here);
        } else if (r < 83) {
          Parse(me, (n % 2 == 0 ? "READ " : "WHICH ALL ") + here);
        } else if (r < 84) {
          Parse(me, (n % 2 == 0 ? "#DUMP " : "#UDUMP ") + here);
        } else {
          Parse(me, directions[n % std::size(directions)]);
        }
        progress.Done();
      }
    });
  }

  // Stagehands: locations, half the time one a player stands in, and Things inside containers
  // run scripted commands, the stand-ins among them.
  for (int i = 0; i < stagehandCount; ++i) {
    threads.emplace_back([&, i] {
      std::mt19937_64 rng(2000 + i);
      for (int c = 0; c < scriptsPerStagehand; ++c) {
        const std::uint64_t kind = rng() % 100;
        const std::uint64_t r = rng();
        const std::string n = std::to_string(rng() % 100'000);
        const std::uint64_t who = rng();
        if (kind < 60) {
          attr::ThingPtr actor;
          if (kind < 30) {
            if (auto it = byAddress.find(standingIn(*players_[who % playerCount]));
                it != byAddress.end()) {
              actor = it->second;
            }
          }
          if (actor == nullptr) actor = locations_[who % locations_.size()];
          Script(actor, scriptLine(locationScripts[r % std::size(locationScripts)], n));
        } else if (const attr::ThingPtr actor = stage.AnyNested(who); actor != nullptr) {
          Script(actor, scriptLine(nestedScripts[r % std::size(nestedScripts)], n));
        }
      }
    });
  }

  threads.emplace_back([&] {
    for (long step = 1; step <= clockSteps; ++step) {
      progress.WaitFor(step * (playerCommands / clockSteps));
      clock_.Advance(clockStep);
      if (step % 4 == 0) queue_.WaitIdle();
    }
    queue_.WaitIdle();
  });

  for (std::thread& t : threads) t.join();
  queue_.Stop();

  // At least the cellar's bottle, out of play from the start, came back due.
  EXPECT_GT(events_.load(), 0u);
  for (const std::string& message : log_.Messages()) {
    EXPECT_FALSE(message.starts_with("EVENT PANICKED")) << message;
  }
  for (int i = 0; i < playerCount; ++i) {
    EXPECT_GE(writers[i]->Writes(), std::size_t{commandsPerPlayer}) << "player " << i;
    EXPECT_EQ(writers[i]->Refused(), 0u) << "player " << i;
  }

  // Those killed by the last blows come back, so that every player is somewhere.
  for (const attr::ThingPtr& p : players_) {
    if (standingIn(*p) == nullptr) enter(p, *starts.front());
  }

  Census census;
  for (const attr::ThingPtr& location : locations_) {
    count(attr::FindInventory(*location), 1, census);
  }
  for (const attr::ThingPtr& t : stage.AllAside()) {
    ++census.seen[t.get()];
    if (attr::FindLocate(*t).Where() != nullptr) census.fault("aside yet located: " + nameOf(*t));
    count(attr::FindInventory(*t), 2, census);
  }
  for (const auto& [thing, times] : census.seen) {
    if (times != 1) census.fault(nameOf(*thing) + " is in " + std::to_string(times) + " places");
  }
  for (const attr::ThingPtr& t : stage.AllFreed()) {
    if (census.seen.contains(t.get())) census.fault("freed, yet in the world: " + nameOf(*t));
    if (!t->Freed()) census.fault("taken out but not freed: " + nameOf(*t));
  }
  std::vector<attr::ThingPtr> everyone = initial;
  for (const attr::ThingPtr& t : stage.AllMade()) everyone.push_back(t);
  everyone.insert(everyone.end(), players_.begin(), players_.end());
  for (const attr::ThingPtr& t : everyone) {
    if (!t->Freed() && !census.seen.contains(t.get())) census.fault("lost: " + nameOf(*t));
  }
  for (const attr::ThingPtr& p : players_) {
    const attr::Thing* at = standingIn(*p);
    if (at == nullptr || !at->HasAttr<has::Exits>()) census.fault(nameOf(*p) + " is off the map");
  }
  EXPECT_TRUE(census.faults.empty()) << ::testing::PrintToString(census.faults);
}

}  // namespace
}  // namespace cmd
