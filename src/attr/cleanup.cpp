/*
 * Runs the countdown after which a Thing left lying about is junked, and keeps that countdown
 * across copying and saving. Schedule and Resume both end in the private schedule, which clears
 * pending clean-ups on the Thing and inside it before queueing one event for its holder. Active
 * walks outward through the holders, while abort and abortContents call each other to walk inward.
 * Whether an event is pending, and how long it has left, is held in pending_ alone. Copy, Marshal
 * and Unmarshal carry that time into a new, idle Cleanup, which stays idle until Schedule or
 * Resume is called.
 */
#include "attr/cleanup.h"

#include <fmt/format.h>

#include <map>
#include <string>

#include "attr/internal/timing.h"
#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/thing.h"
#include "log/log.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {
namespace {}  // namespace

// Allocated once and never deleted, so references to it stay valid even while other statics are
// destroyed at exit.
Cleanup& Cleanup::Absent() {
  static Cleanup* const absent = new Cleanup(AbsentTag{});
  return *absent;
}

Cleanup::Cleanup(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                 std::chrono::nanoseconds dueIn)
    : Kind(false),
      after_(after),
      jitter_(jitter),
      pending_(internal::PendingEvent::PastDue::Negative, dueIn) {}

Cleanup::Cleanup(AbsentTag) : Kind(true), pending_(internal::PendingEvent::PastDue::Negative) {}

void Cleanup::schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  // The Thing takes its contents along: none of them is cleaned up on its own.
  abort(0);
  // The actor is the location or container holding the Thing.
  ThingPtr actor;
  std::string uid;
  if (Thing* parent = Parent(); parent != nullptr) {
    uid = parent->UID();
    if (has::Inventory* where = FindLocate(*parent).Where(); where != nullptr) {
      // A Thing not owned by a pointer (or already going) cannot be an event's actor.
      if (Thing* owner = where->Parent(); owner != nullptr) actor = owner->weak_from_this().lock();
    }
  }
  // The text names the Thing by UID and holds no pointer to it, so a waiting event's text does not
  // keep the Thing alive. A null actor here means no holder was found.
  pending_.Schedule(actor, "$CLEANUP " + uid, delay, jitter);
}

void Cleanup::Schedule() {
  // A second call while an event is pending changes nothing, so the countdown is not restarted. A
  // Thing inside a container already due for clean-up gets no event either.
  if (!Found() || Active()) return;
  schedule(after_, jitter_);
}

bool Cleanup::Active() const {
  if (!Found()) return false;
  if (pending_.Pending()) return true;
  const Thing* at = Parent();
  // The depth bound ends the walk even if containers were nested in a loop; past it the answer is
  // false.
  for (std::size_t depth = 0; at != nullptr && depth <= maxNesting; ++depth) {
    const has::Inventory* where = FindLocate(*at).Where();
    if (where == nullptr) return false;
    const Thing* owner = where->Parent();
    if (owner == nullptr) return false;
    has::Cleanup& cleanup = FindCleanup(*owner);
    // The absent Cleanup passes this cast too; it has nothing pending, so the walk moves on to the
    // next holder out.
    if (const auto* own = dynamic_cast<const Cleanup*>(&cleanup); own != nullptr) {
      // Ours: asked here, one container at a time, rather than by recursion.
      if (own->Found() && own->pending_.Pending()) return true;
    } else if (cleanup.Found()) {
      // Another implementation keeps its event where this walk cannot see it, so its answer is
      // final, even when false.
      return cleanup.Active();
    }
    at = owner;
  }
  return false;
}

// For a bag in a chest, abort(0) on the chest comes here with depth 0, calls abort(1) on the bag,
// and that looks inside the bag with depth 1. Each path inward adds one, so the limit holds
// whether or not the containers have a Cleanup.
void Cleanup::abortContents(const Thing& thing, std::size_t depth) {
  if (depth > maxNesting) return;
  for (const ThingPtr& content : FindInventory(thing).Contents()) {
    has::Cleanup& cleanup = FindCleanup(*content);
    if (auto* own = dynamic_cast<Cleanup*>(&cleanup); own != nullptr && own->Found()) {
      own->abort(depth + 1);
    } else if (cleanup.Found()) {
      cleanup.Abort();
    } else {
      // Content without a Cleanup has nothing to cancel itself, but Things inside it may.
      abortContents(*content, depth + 1);
    }
  }
}

// The Thing's own event is cancelled even when it has no parent or the depth limit stops the walk
// into its contents.
void Cleanup::abort(std::size_t depth) {
  if (Thing* parent = Parent(); parent != nullptr) abortContents(*parent, depth);
  pending_.Cancel();
}

void Cleanup::Abort() {
  if (!Found()) return;
  abort(0);
}

void Cleanup::Suspend() {
  if (!Found()) return;
  pending_.Suspend();
}

void Cleanup::Resume() {
  if (!Found()) return;
  // Unlike Schedule, this does not ask Active first: an event already pending is replaced.
  schedule(pending_.DueIn(), {});
}

// Only this Thing's own event is cancelled; unlike Abort, clean-ups of its contents are left
// alone.
void Cleanup::Free() {
  if (!Found()) return;
  pending_.Cancel();
  Attribute::Free();
}

has::AttributePtr Cleanup::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Cleanup>(after_, jitter_, pending_.Read().left);
}

text::tree::Node* Cleanup::Dump(text::tree::Node* node) const {
  text::tree::Node* line = node->Append("{} {} - after: {}, jitter: {}", fmt::ptr(this), TypeName(),
                                        recordjar::encode::DurationText(after_),
                                        recordjar::encode::DurationText(jitter_));
  pending_.DumpDue(line);
  return line;
}

has::MarshaledField Cleanup::Marshal() const {
  if (!Found()) return {};
  std::map<std::string, std::string> pairs{
      {"after", recordjar::encode::Duration(after_)},
      {"jitter", recordjar::encode::Duration(jitter_)},
  };
  // A pending event is saved with its time left whatever its sign; a kept one when positive.
  if (const internal::PendingEvent::State state = pending_.Read();
      state.pending || state.left > std::chrono::nanoseconds::zero()) {
    pairs.emplace("due_In", recordjar::encode::Duration(state.left));
  }
  return {"cleanup", recordjar::encode::PairList(pairs, recordjar::encode::arrow)};
}

// Reads nothing from the object it is called on, so the absent prototype can serve. Unknown keys
// are logged and skipped, and the rest of the field still counts.
has::AttributePtr Cleanup::Unmarshal(std::string_view data) const {
  internal::Timing timing;
  for (const auto& [key, value] : recordjar::decode::PairList(data)) {
    if (timing.Take(key, value)) continue;
    logging::Printf("Cleanup.unmarshal unknown attribute: {}: {}", text::Quote(key),
                    text::Quote(value));
  }
  return NewCleanup(timing.after, timing.jitter, timing.dueIn);
}

std::shared_ptr<Cleanup> NewCleanup(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                    std::chrono::nanoseconds dueIn) {
  return std::make_shared<Cleanup>(after, jitter, dueIn);
}

has::Cleanup& FindCleanup(const Thing& thing) {
  return thing.FindAttr<has::Cleanup>(Cleanup::Absent());
}

}  // namespace attr
