#pragma once
// OnCleanup: the text observers are told when a Thing is cleaned up. A Thing without one
// goes with the default notice; one with an empty text goes silently.
//
// Thread-safety: the text is constant after construction, so every operation is safe from
// any thread without a lock. The absent OnCleanup is one immortal object.

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "has/oncleanup.h"

namespace attr {

class Thing;

class OnCleanup final : public Kind<has::OnCleanup> {
 public:
  // The absent OnCleanup (Found is false, empty text); also the registry's prototype.
  static OnCleanup& Absent();
  // Keeps `text` trimmed of white space at both ends.
  explicit OnCleanup(std::string_view text);

  // has::OnCleanup
  std::string CleanupText() const override { return text_; }

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::OnCleanup"; }

 private:
  struct AbsentTag {};
  explicit OnCleanup(AbsentTag);

  const std::string text_;  // constant after construction, trimmed
};

std::shared_ptr<OnCleanup> NewOnCleanup(std::string_view text);
// The first OnCleanup capability of `thing`, or the absent OnCleanup. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::OnCleanup& FindOnCleanup(const Thing& thing);

}  // namespace attr
