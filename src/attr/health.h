#pragma once
// Health: current and maximum points that regenerate lazily, on a grid of ticks, whenever
// they are read or changed; no timer is involved.
//
// Thread-safety: the points and the tick grid are guarded by `mu_`, so any operation is
// safe from any thread; commands change health only while holding the inventory locks of
// the player's location, which keeps what they read and what they change consistent. The
// clock is constant after construction. The absent Health is one immortal object.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "has/health.h"

namespace attr {

class Thing;

class Health final : public Kind<has::Health> {
 public:
  // The wall clock regeneration reads; an empty one is the system clock. Tests pass their
  // own so they can move time on without sleeping.
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // The absent Health (Found is false, zeros, no prompt); also the registry's prototype.
  static Health& Absent();
  // Idle (no regeneration) until AutoUpdate(true). A `frequency` of zero or less never
  // regenerates; a `maximum` of zero or less shows the prompt's number in red.
  Health(std::int64_t current, std::int64_t maximum, std::int64_t regens,
         std::chrono::seconds frequency, Clock clock = {});

  // has::Health
  Points State() override;
  void Adjust(std::int64_t amount) override;
  void AutoUpdate(bool enable) override;
  std::string Prompt(has::PromptStyle style) override;

  // has::Attribute
  // A copy starts idle and reads the same clock.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Health"; }

 private:
  struct AbsentTag {};
  explicit Health(AbsentTag);

  // Seconds since 1970-01-01 UTC by the clock.
  std::int64_t nowLocked() const REQUIRES_SHARED(mu_);
  void regenLocked() REQUIRES(mu_);

  const Clock clock_;  // constant after construction

  std::int64_t current_ GUARDED_BY(mu_) = 0;
  std::int64_t maximum_ GUARDED_BY(mu_) = 0;
  std::int64_t regens_ GUARDED_BY(mu_) = 0;
  std::int64_t frequency_ GUARDED_BY(mu_) = 0;  // seconds
  // Seconds since 1970 of the next tick; 0: not started.
  std::int64_t update_ GUARDED_BY(mu_) = 0;
  bool autoUpdate_ GUARDED_BY(mu_) = false;
};

std::shared_ptr<Health> NewHealth(std::int64_t current, std::int64_t maximum, std::int64_t regens,
                                  std::chrono::seconds frequency, Health::Clock clock = {});
// The health a player gets who has none: 30 of 30 points, 2 more every 10 seconds.
std::shared_ptr<Health> NewHealth(Health::Clock clock = {});
// The first Health capability of `thing`, or the absent Health. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::Health& FindHealth(const Thing& thing);

// Enters the kinds of this module into the registry: "health" and "player" (a player field
// in a file adds nothing). Start-up only; safe to call again.
void RegisterBodyKinds();

}  // namespace attr
