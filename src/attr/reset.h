#pragma once
// Reset: brings a Thing taken out of play back to where the zone put it (its origin) after a
// delay, and makes a spawning template hand out fresh copies of itself. The return is an
// event, "$RESET " and the Thing's UID, queued for the parent of the origin (the location or
// container the Thing belongs in); its handler brings the Thing back into play.
//
// It queues through the hooks of attr/schedule.h, keeping its event in an
// internal::PendingEvent; its timing, copies, dumps and field are those of every timed
// kind: see TimedKind, which also states its thread-safety. `spawned_` is atomic. Spawn
// changes inventories: its caller holds the locks of the template's origin and of where it
// is (commands).

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "attr/timed_kind.h"
#include "has/reset.h"

namespace attr {

class Thing;
using ThingPtr = std::shared_ptr<Thing>;

// What a Reset is set to besides its timing.
struct ResetSettings {
  // A spawning template: hands out copies of itself rather than coming back itself.
  bool spawn = false;
  // A container waits for its own contents to return before it comes back.
  bool wait = false;

  // Takes SPAWN and WAIT; false for any other key.
  bool Take(std::string_view key, std::string_view value);
  void Marshal(std::map<std::string, std::string>& pairs) const;
};

class Reset final : public TimedKind<Reset, has::Reset, "reset", "attr::Reset", ResetSettings> {
 public:
  // Idle until Schedule, Spawn or Resume.
  using TimedKind::TimedKind;

  // has::Reset
  // For a spawning template: a shallow copy without Reset and origin, holding copies of the
  // template's spawnable contents and the template's other contents themselves, added and
  // enabled where the template is; the template is disabled in its origin and its return
  // queued. Null when the Thing does not spawn.
  ThingPtr Spawn() override;
  bool Spawnable() const override { return settings().spawn; }
  // The absent Reset is not unique.
  bool Unique() const override { return Found() && !settings().spawn; }
  void Spawned() override;
  bool IsSpawned() const override;
  bool Wait() const override { return settings().wait; }

 private:
  friend TimedKind;

  // An overdue event keeps its negative time left, so that it is saved and resumed.
  static constexpr PastDue pastDue = PastDue::Negative;

  // The schedule step: cancels what is pending and queues the return after `delay` plus
  // jitter for the parent of the origin. Queues nothing when the Thing has no origin.
  void schedule(std::chrono::nanoseconds delay, std::chrono::nanoseconds jitter);
  std::string dumpDetails() const;

  // A copy made while spawning a container's contents; never saved, nor copied.
  std::atomic<bool> spawned_{false};
};

std::shared_ptr<Reset> NewReset(std::chrono::nanoseconds after, std::chrono::nanoseconds jitter,
                                bool spawn, bool wait, std::chrono::nanoseconds dueIn = {});
// The first Reset capability of `thing`, or the absent Reset. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Reset& FindReset(const Thing& thing);

// Enters "reset", "OnReset", "cleanup" and "OnCleanup" into the registry. Start-up only;
// safe to call again.
void RegisterResetKinds();

}  // namespace attr
