#pragma once
// Name: what a Thing is called ("the void", "a small knife").
//
// Every copy of a template shares the template's text (internal::SharedText): the copy owns
// its own Name object, with its own parent, and only the bytes are shared.
//
// Thread-safety: the name is constant after construction, so every operation is safe from
// any thread without a lock. The absent Name is one immortal object shared by every lookup.

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "attr/internal/shared_text.h"
#include "has/name.h"

namespace attr {

class Thing;

class Name final : public Kind<has::Name> {
 public:
  // The absent Name (Found is false); also the prototype the registry holds.
  static Name& Absent();
  // `name` is kept as given, case and surrounding white space included.
  explicit Name(std::string_view name);
  // A Name sharing `name` with others: how copies are made.
  explicit Name(internal::SharedText name);

  // has::Name
  std::string NameText(std::string_view preset) const override;
  std::string TheName(std::string_view preset) const override;

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Name"; }

  // Whether this Name holds the very bytes `other` holds: for tests of the sharing.
  bool SharesText(const Name& other) const noexcept { return name_.SharesWith(other.name_); }

 private:
  struct AbsentTag {};
  explicit Name(AbsentTag);

  const internal::SharedText name_;  // constant after construction, shared with copies
};

std::shared_ptr<Name> NewName(std::string name);
// The first Name capability of `thing`, or the absent Name. The reference is valid while
// the caller's locks keep the attribute in the Thing's list.
has::Name& FindName(const Thing& thing);

}  // namespace attr
