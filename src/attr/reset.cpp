#include "attr/reset.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "attr/cleanup.h"
#include "attr/internal/registry.h"
#include "attr/internal/timing.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/oncleanup.h"
#include "attr/onreset.h"
#include "attr/thing.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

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

Reset& Reset::Absent() {
  static Reset* const absent = new Reset(AbsentTag{});
  return *absent;
}

Reset::Reset(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter, bool spawn, bool wait,
             std::chrono::nanoseconds dueIn)
    : Kind(false),
      after_(after),
      jitter_(jitter),
      spawn_(spawn),
      wait_(wait),
      pending_(internal::PendingEvent::PastDue::Negative, dueIn) {}

Reset::Reset(AbsentTag) : Kind(true), pending_(internal::PendingEvent::PastDue::Negative) {}

void Reset::schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  // The actor is the Thing that has the origin: the location or container the Thing
  // belongs in. Looked up before the pending event is touched: no lock of ours is held.
  ThingPtr actor;
  std::string uid;
  if (Thing* parent = Parent(); parent != nullptr) {
    uid = parent->UID();
    if (has::Inventory* origin = FindLocate(*parent).Origin(); origin != nullptr) {
      // A Thing not owned by a pointer (or already going) cannot be an event's actor.
      if (Thing* owner = origin->Parent(); owner != nullptr) actor = owner->weak_from_this().lock();
    }
  }
  // Without an origin nothing is queued (the zone loader and the game entry always set one);
  // the pending event is cancelled all the same.
  pending_.Schedule(actor, "$RESET " + uid, delay, jitter);
}

void Reset::Schedule() {
  if (!Found()) return;
  schedule(after_, jitter_);
}

void Reset::Abort() {
  if (!Found()) return;
  pending_.Cancel();
}

void Reset::Suspend() {
  if (!Found()) return;
  pending_.Suspend();
}

void Reset::Resume() {
  if (!Found()) return;
  const std::chrono::nanoseconds dueIn = pending_.DueIn();
  if (dueIn == std::chrono::nanoseconds::zero()) return;
  schedule(dueIn, {});
}

ThingPtr Reset::Spawn() {
  if (!Found() || !spawn_) return nullptr;
  Thing* parent = Parent();
  if (parent == nullptr) return nullptr;
  const ThingPtr original = parent->weak_from_this().lock();
  if (original == nullptr) return nullptr;

  ThingPtr copy = original->Copy();
  // The template goes out of play where it is, until its own return.
  if (has::Inventory* origin = FindLocate(*original).Origin(); origin != nullptr) {
    origin->Disable(original);
  }
  schedule(after_, jitter_);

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

void Reset::Free() {
  if (!Found()) return;
  pending_.Cancel();
  Attribute::Free();
}

has::AttributePtr Reset::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Reset>(after_, jitter_, spawn_, wait_, pending_.Read().left);
}

text::tree::Node* Reset::Dump(text::tree::Node* node) const {
  text::tree::Node* line =
      node->Append("{} {} - after: {}, jitter: {}, spawn: {}, spawned: {}, wait: {}",
                   fmt::ptr(this), TypeName(), recordjar::encode::DurationText(after_),
                   recordjar::encode::DurationText(jitter_), spawn_, IsSpawned(), wait_);
  pending_.DumpDue(line);
  return line;
}

has::MarshaledField Reset::Marshal() const {
  if (!Found()) return {};
  std::map<std::string, std::string> pairs{
      {"after", recordjar::encode::Duration(after_)},
      {"jitter", recordjar::encode::Duration(jitter_)},
      {"spawn", spawn_ ? "TRUE" : "FALSE"},
      {"wait", wait_ ? "TRUE" : "FALSE"},
  };
  // A pending event is saved with its time left whatever its sign; a kept one when positive.
  if (const internal::PendingEvent::State state = pending_.Read();
      state.pending || state.left > std::chrono::nanoseconds::zero()) {
    pairs.emplace("due_In", recordjar::encode::Duration(state.left));
  }
  return {"reset", recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

has::AttributePtr Reset::Unmarshal(std::string_view data) const {
  internal::Timing timing;
  bool spawn = false;
  bool wait = false;
  for (const auto& [key, value] : recordjar::decode::PairList(data)) {
    if (timing.Take(key, value)) continue;
    if (key == "SPAWN") {
      // A key without a value is an empty value, which the codec reads as true.
      spawn = recordjar::decode::Boolean(value);
    } else if (key == "WAIT") {
      wait = recordjar::decode::Boolean(value);
    } else {
      logging::Printf("Reset.unmarshal unknown attribute: {}: {}", text::Quote(key),
                      text::Quote(value));
    }
  }
  return NewReset(timing.after, timing.jitter, spawn, wait, timing.dueIn);
}

std::shared_ptr<Reset> NewReset(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                bool spawn, bool wait, std::chrono::nanoseconds dueIn) {
  return std::make_shared<Reset>(after, jitter, spawn, wait, dueIn);
}

has::Reset& FindReset(const Thing& thing) {
  return thing.FindAttr<has::Reset>(Reset::Absent());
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
