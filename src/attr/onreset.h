#pragma once
// OnReset: the text observers are told when a Thing comes back into play after its reset. A
// Thing without one comes back with the default notice; one with an empty text comes back
// silently.
//
// Thread-safety: the text is constant after construction, so every operation is safe from
// any thread without a lock. The absent OnReset is one immortal object.

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "has/onreset.h"

namespace attr {

class Thing;

class OnReset final : public Kind<has::OnReset> {
 public:
  // The absent OnReset (Found is false, empty text); also the registry's prototype.
  static OnReset& Absent();
  // Keeps `text` trimmed of white space at both ends.
  explicit OnReset(std::string_view text);

  // has::OnReset
  std::string ResetText() const override { return text_; }

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::OnReset"; }

 private:
  struct AbsentTag {};
  explicit OnReset(AbsentTag);

  const std::string text_;  // constant after construction, trimmed
};

std::shared_ptr<OnReset> NewOnReset(std::string_view text);
// The first OnReset capability of `thing`, or the absent OnReset. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::OnReset& FindOnReset(const Thing& thing);

}  // namespace attr
