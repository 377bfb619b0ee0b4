#pragma once
// Description: the long text shown when a Thing is looked at or examined.
//
// Thread-safety: the text is constant after construction, so every operation is safe from
// any thread without a lock. The absent Description is one immortal object.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "attr/attribute.h"
#include "attr/internal/shared_text.h"
#include "has/description.h"

namespace attr {

class Thing;

class Description final : public Kind<has::Description> {
 public:
  // The absent Description (Found is false, empty text); also the registry's prototype.
  static Description& Absent();
  // `description` is kept exactly as given.
  explicit Description(std::string_view description);
  // A Description sharing `description` with others: how copies are made.
  explicit Description(internal::SharedText description);

  // has::Description
  std::string DescriptionText() const override { return description_.String(); }

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Description"; }

  // Whether this Description holds the very bytes `other` holds: for tests of the sharing.
  bool SharesText(const Description& other) const noexcept {
    return description_.SharesWith(other.description_);
  }

 private:
  struct AbsentTag {};
  explicit Description(AbsentTag);

  // Constant after construction, and shared with every copy: a world holds many copies of
  // the same long text.
  const internal::SharedText description_;
};

std::shared_ptr<Description> NewDescription(std::string description);

// Every attribute of `thing` that offers the Description capability, in the order a Thing
// is shown: the real Descriptions first (the one met last leading), then the others (a
// Writing, a Door) in attribute order. Empty when there is none. The pointers are valid
// while the caller's locks keep the attributes in the Thing's list.
std::vector<has::Description*> FindAllDescription(const Thing& thing);

}  // namespace attr
