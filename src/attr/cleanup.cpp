/*
 * Queues, cancels and resumes the timed junking of a Thing, keeping one event per nest of
 * containers. Scheduling first asks outwards whether a holder is already pending, then cancels
 * inwards through the contents before queueing. Both walks stop at maxNesting.
 */
#include "attr/cleanup.h"

#include "attr/inventory.h"
#include "attr/locate.h"
#include "attr/thing.h"

namespace attr {

void Cleanup::schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  // The Thing takes its contents along: none of them is cleaned up on its own.
  abort(0);
  // The actor is the location or container holding the Thing.
  scheduleForHolder("$CLEANUP ", &has::Locate::Where, delay, jitter);
}

void Cleanup::Schedule() {
  if (Active()) return;
  TimedKind::Schedule();
}

bool Cleanup::Active() const {
  if (!Found()) return false;
  if (pending_.Pending()) return true;
  const Thing* at = Parent();
  // Goes one holder outwards per turn; running past the bound counts as not active.
  for (std::size_t depth = 0; at != nullptr && depth <= maxNesting; ++depth) {
    const has::Inventory* where = FindLocate(*at).Where();
    if (where == nullptr) return false;
    const Thing* owner = where->Parent();
    if (owner == nullptr) return false;
    has::Cleanup& cleanup = FindCleanup(*owner);
    if (const auto* own = dynamic_cast<const Cleanup*>(&cleanup); own != nullptr) {
      // Ours: asked here, one container at a time, rather than by recursion.
      if (own->Found() && own->pending_.Pending()) return true;
    } else if (cleanup.Found()) {
      // Another implementation answers for itself and all that holds it, so the walk ends here.
      return cleanup.Active();
    }
    at = owner;
  }
  return false;
}

void Cleanup::abortContents(const Thing& thing, std::size_t depth) {
  // Contents beyond the bound are left alone, though a Cleanup reached at maxNesting + 1 still
  // cancels its own event.
  if (depth > maxNesting) return;
  for (const ThingPtr& content : FindInventory(thing).Contents()) {
    has::Cleanup& cleanup = FindCleanup(*content);
    if (auto* own = dynamic_cast<Cleanup*>(&cleanup); own != nullptr && own->Found()) {
      own->abort(depth + 1);
    } else if (cleanup.Found()) {
      cleanup.Abort();
    } else {
      // With no Cleanup to pass through, the walk descends directly, counting a level just the
      // same.
      abortContents(*content, depth + 1);
    }
  }
}

void Cleanup::abort(std::size_t depth) {
  if (Thing* parent = Parent(); parent != nullptr) abortContents(*parent, depth);
  pending_.Cancel();
}

void Cleanup::Abort() {
  if (!Found()) return;
  abort(0);
}

void Cleanup::Resume() {
  if (!Found()) return;
  // The time left is read as an argument, before schedule cancels the pending event.
  schedule(pending_.DueIn(), {});
}

std::shared_ptr<Cleanup> NewCleanup(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                    std::chrono::nanoseconds dueIn) {
  return std::make_shared<Cleanup>(after, jitter, dueIn);
}

has::Cleanup& FindCleanup(const Thing& thing) {
  return Cleanup::Find(thing);
}

}  // namespace attr
