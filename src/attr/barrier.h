#pragma once
// Barrier: an exit blocked for some Things and open to others, such as a guard who lets
// only other guards pass north. It stops an actor moving its way when one of the actor's
// aliases is denied and none is allowed; everyone it does not name passes.
//
// Thread-safety: constant after construction, so every operation is safe from any thread
// without a lock. The absent Barrier is one immortal object that stops no one.

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "attr/direction.h"
#include "has/barrier.h"
#include "has/vetoes.h"

namespace attr {

class Thing;

class Barrier final : public Kind<has::Barrier, has::Vetoes> {
 public:
  // The absent Barrier (Found is false, names no one); also the registry's prototype.
  static Barrier& Absent();
  // Every word is upper-cased; empty words are skipped.
  Barrier(Direction direction, const std::vector<std::string>& allow,
          const std::vector<std::string>& deny);

  // has::Barrier
  std::vector<std::string> Allowed() const override { return {allow_.begin(), allow_.end()}; }
  std::vector<std::string> Denied() const override { return {deny_.begin(), deny_.end()}; }

  // has::Vetoes
  using has::Vetoes::Check;
  // A veto when the first of `cmds` names this barrier's direction and `actor` has a
  // denied alias but no allowed one; otherwise nullptr.
  has::VetoPtr Check(const Thing& actor, std::span<const std::string_view> cmds) const override;

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  // "barrier": a pair list of exit, allow and deny.
  has::MarshaledField Marshal() const override;
  // A pair list of EXIT (a direction; anything else, or none, means north), ALLOW and DENY
  // (comma-separated alias words); other keys are logged and ignored.
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Barrier"; }

 private:
  using Set = std::set<std::string, std::less<>>;
  struct AbsentTag {};
  explicit Barrier(AbsentTag);

  // Constant after construction.
  const Direction direction_ = North;
  Set allow_;
  Set deny_;
};

std::shared_ptr<Barrier> NewBarrier(Direction direction, const std::vector<std::string>& allow,
                                    const std::vector<std::string>& deny);
// The first Barrier of `thing`, or the absent Barrier. The reference is valid while the
// caller's locks keep the attribute in the Thing's list.
has::Barrier& FindBarrier(const Thing& thing);

}  // namespace attr
