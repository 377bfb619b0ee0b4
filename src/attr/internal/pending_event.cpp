#include "attr/internal/pending_event.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "recordjar/encode/encoder.h"

namespace attr::internal {

PendingEvent::PendingEvent(PastDue pastDue, std::chrono::nanoseconds dueIn)
    : pastDue_(pastDue), dueIn_(dueIn) {}

void PendingEvent::cancelLocked() {
  // Also tells a schedule still queueing outside the lock that it has been overtaken.
  ++generation_;
  queued_.handle.Raise();
  queued_ = {};
}

std::chrono::nanoseconds PendingEvent::timeLeftLocked() const {
  if (!queued_.handle) return dueIn_;
  const auto left = queued_.due - EventNow();
  if (pastDue_ == PastDue::Negative) return left;
  // An event past its due time is running or about to: nothing of the wait is left.
  return left > std::chrono::nanoseconds::zero() ? left : std::chrono::nanoseconds::zero();
}

void PendingEvent::Schedule(const ThingPtr& actor, std::string_view input,
                            std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter) {
  std::uint64_t generation = 0;
  {
    const threads::MutexLock lock(mu_);
    cancelLocked();
    if (actor == nullptr || !QueueEvent) return;
    dueIn_ = {};
    generation = generation_;
  }
  // Queueing names the actor for the log, which takes the actor's lock; Thing::Free holds a
  // Thing's lock while it frees its attributes, so mu_ must not be held here.
  QueuedEvent queued = QueueEvent(actor, input, delay, jitter);
  {
    const threads::MutexLock lock(mu_);
    if (generation_ == generation) {
      queued_ = std::move(queued);
      return;
    }
  }
  // Cancelled, suspended, freed or scheduled again meanwhile: the later call wins.
  queued.handle.Raise();
}

void PendingEvent::Cancel() {
  const threads::MutexLock lock(mu_);
  cancelLocked();
}

bool PendingEvent::Suspend() {
  const threads::MutexLock lock(mu_);
  if (!queued_.handle) return false;
  dueIn_ = timeLeftLocked();
  cancelLocked();
  return true;
}

bool PendingEvent::Pending() const {
  const threads::MutexLock lock(mu_);
  return queued_.handle != nullptr;
}

std::chrono::nanoseconds PendingEvent::DueIn() const {
  const threads::MutexLock lock(mu_);
  return dueIn_;
}

PendingEvent::State PendingEvent::Read() const {
  const threads::MutexLock lock(mu_);
  return State{queued_.handle.get(), queued_.handle != nullptr, timeLeftLocked()};
}

std::optional<std::chrono::nanoseconds> PendingEvent::SavedDueIn() const {
  const State state = Read();
  if (state.left > std::chrono::nanoseconds::zero()) return state.left;
  // Overdue: under PastDue::Negative the event keeps its negative time left, so that it is
  // saved and resumed; under PastDue::Zero it is running, and nothing of it is saved.
  if (state.pending && pastDue_ == PastDue::Negative) return state.left;
  return std::nullopt;
}

void PendingEvent::DumpDue(text::tree::Node* line) const {
  const State state = Read();
  line->Branch()->Append("{} {} - due: {}, source: {}", fmt::ptr(state.handle), "event::Cancel",
                         recordjar::encode::DurationText(state.left), state.pending ? "at" : "in");
}

}  // namespace attr::internal
