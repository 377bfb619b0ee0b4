#pragma once
// OnAction: the command lines an acting Thing picks from, each time it acts.
//
// Thread-safety: the list is constant after construction and shared between copies, so
// every operation is safe from any thread without a lock. The absent OnAction is one
// immortal object shared by every lookup.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "has/onaction.h"

namespace attr {

class Thing;

class OnAction final : public Kind<has::OnAction> {
 public:
  using Lines = std::vector<std::string>;

  // The absent OnAction (Found is false, no lines); also the registry's prototype.
  static OnAction& Absent();
  // Shares `actions`; null counts as no lines.
  explicit OnAction(std::shared_ptr<const Lines> actions);

  // has::OnAction
  // Draws from the process-wide generator (config::RandomBelow).
  std::string ActionText() const override;

  // has::Attribute
  // The copy shares the same list.
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::OnAction"; }

 private:
  struct AbsentTag {};
  explicit OnAction(AbsentTag);

  const std::shared_ptr<const Lines> actions_;  // constant after construction, never null
};

std::shared_ptr<OnAction> NewOnAction(std::vector<std::string> actions);
// The first OnAction capability of `thing`, or the absent OnAction. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::OnAction& FindOnAction(const Thing& thing);

}  // namespace attr
