#pragma once
// Writing: text that can be read on a Thing. A Writing is also a Description, so that
// looking at a Thing tells that there is something to read.
//
// Copies share the text (internal::SharedText).
//
// Thread-safety: the text is constant after construction, so every operation is safe from
// any thread without a lock. The absent Writing is one immortal object.

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "attr/internal/shared_text.h"
#include "has/description.h"
#include "has/writing.h"

namespace attr {

class Thing;

class Writing final : public Kind<has::Writing, has::Description> {
 public:
  // The absent Writing (Found is false, empty texts); also the registry's prototype.
  static Writing& Absent();
  // `writing` is kept exactly as given.
  explicit Writing(std::string_view writing);
  // A Writing sharing `writing` with others: how copies are made.
  explicit Writing(internal::SharedText writing);

  // has::Writing
  std::string WritingText() const override { return writing_.String(); }

  // has::Description
  // "It has something written on it.", whatever the text; empty on the absent Writing.
  std::string DescriptionText() const override;

  // has::Attribute
  has::AttributePtr Copy() const override;
  text::tree::Node* Dump(text::tree::Node* node) const override;
  has::MarshaledField Marshal() const override;
  has::AttributePtr Unmarshal(std::string_view data) const override;
  std::string_view TypeName() const override { return "attr::Writing"; }

 private:
  struct AbsentTag {};
  explicit Writing(AbsentTag);

  const internal::SharedText writing_;  // constant after construction, shared with copies
};

std::shared_ptr<Writing> NewWriting(std::string writing);
// The first Writing capability of `thing`, or the absent Writing. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::Writing& FindWriting(const Thing& thing);

}  // namespace attr
