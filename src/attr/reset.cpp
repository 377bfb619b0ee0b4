#include "attr/reset.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "attr/cleanup.h"
#include "attr/internal/registry.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/oncleanup.h"
#include "attr/onreset.h"
#include "attr/thing.h"
#include "recordjar/decode/decoder.h"

namespace attr {
namespace {

// Fills the inventory of `to`, a fresh copy of `from`, from the inventory of `from`: the
// spawnable Things are copied (the copies keep their Reset and return to `to`), everything
// else moves over, so unique items travel with the copy and never exist twice. Enabled
// Things stay in play, disabled ones stay out of play (their copies resume what was left of
// the originals' returns). Nothing happens when `from` has no inventory.
void spawnInventory(const Thing& from, const Thing& to, std::size_t depth) {
  has::Inventory& source = FindInventory(from);
  if (!source.Found() || depth > maxNesting) return;
  has::Inventory& target = FindInventory(to);

  for (const ThingPtr& content : source.Contents()) {
    if (!FindReset(*content).Spawnable()) {
      source.Move(content, target);
      continue;
    }
    ThingPtr copy = content->Copy();
    FindLocate(*copy).SetOrigin(&target);
    FindReset(*copy).Spawned();
    spawnInventory(*content, *copy, depth + 1);
    target.Add(copy);
    target.Enable(copy);
  }

  for (const ThingPtr& content : source.Disabled()) {
    if (!FindReset(*content).Spawnable()) {
      source.Move(content, target);
      continue;
    }
    ThingPtr copy = content->Copy();
    FindLocate(*copy).SetOrigin(&target);
    spawnInventory(*content, *copy, depth + 1);
    has::Reset& reset = FindReset(*copy);
    reset.Spawned();
    reset.Resume();
    target.Add(copy);
  }
}

}  // namespace

void Reset::schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  // The actor is the Thing that has the origin: the location or container the Thing
  // belongs in. Without an origin nothing is queued (the zone loader and the game entry
  // always set one).
  scheduleForHolder("$RESET ", &has::Locate::Origin, delay, jitter);
}

ThingPtr Reset::Spawn() {
  if (!Found() || !settings().spawn) return nullptr;
  Thing* parent = Parent();
  if (parent == nullptr) return nullptr;
  const ThingPtr original = parent->weak_from_this().lock();
  if (original == nullptr) return nullptr;

  ThingPtr copy = original->Copy();
  // The template goes out of play where it is, until its own return.
  if (has::Inventory* origin = FindLocate(*original).Origin(); origin != nullptr) {
    origin->Disable(original);
  }
  schedule(after(), jitter());

  // The copy is an ordinary Thing that never resets. Freed before it is removed: removing it
  // drops its last owner.
  if (has::Reset& copied = FindReset(*copy); copied.Found()) {
    const auto* attribute = dynamic_cast<const Attribute*>(&copied);
    copied.Free();
    copy->Remove({attribute});
  }
  FindLocate(*copy).SetOrigin(nullptr);
  spawnInventory(*original, *copy, 0);

  // Beside the template: the copy's Locate names the template's inventory.
  if (has::Inventory* where = FindLocate(*copy).Where(); where != nullptr) {
    where->Add(copy);
    where->Enable(copy);
  }
  return copy;
}

void Reset::Spawned() {
  // The absent object is shared by every lookup: it is never marked.
  if (!Found()) return;
  spawned_.store(true, std::memory_order_relaxed);
}

bool Reset::IsSpawned() const {
  return spawned_.load(std::memory_order_relaxed);
}

bool ResetSettings::Take(std::string_view key, std::string_view value) {
  // A key without a value is an empty value, which the codec reads as true.
  if (key == "SPAWN") {
    spawn = recordjar::decode::Boolean(value);
  } else if (key == "WAIT") {
    wait = recordjar::decode::Boolean(value);
  } else {
    return false;
  }
  return true;
}

void ResetSettings::Marshal(std::map<std::string, std::string>& pairs) const {
  pairs.emplace("spawn", spawn ? "TRUE" : "FALSE");
  pairs.emplace("wait", wait ? "TRUE" : "FALSE");
}

std::string Reset::dumpDetails() const {
  return fmt::format(", spawn: {}, spawned: {}, wait: {}", settings().spawn, IsSpawned(),
                     settings().wait);
}

std::shared_ptr<Reset> NewReset(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                bool spawn, bool wait, std::chrono::nanoseconds dueIn) {
  return std::make_shared<Reset>(after, jitter, dueIn, ResetSettings{spawn, wait});
}

has::Reset& FindReset(const Thing& thing) {
  return Reset::Find(thing);
}

void RegisterResetKinds() {
  // Tests and start-up may both ask for the registry; fill it once.
  static std::once_flag once;
  std::call_once(once, [] {
    internal::AddMarshaler(Reset::Absent(), {"reset"});
    internal::AddMarshaler(OnReset::Absent(), {"OnReset"});
    internal::AddMarshaler(Cleanup::Absent(), {"cleanup"});
    internal::AddMarshaler(OnCleanup::Absent(), {"OnCleanup"});
  });
}

}  // namespace attr
