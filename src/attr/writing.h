#pragma once
// Writing: text that can be read on a Thing. A Writing is also a Description, so that
// looking at a Thing tells that there is something to read.
//
// Thread-safety: the text is constant after construction, so every operation is safe from
// any thread without a lock. The absent Writing is one immortal object.

#include <memory>
#include <string>
#include <string_view>

#include "attr/attribute.h"
#include "has/description.h"
#include "has/writing.h"

namespace attr {

class Thing;

class Writing final : public Kind<has::Writing, has::Description> {
 public:
  // The absent Writing (Found is false, empty texts); also the registry's prototype.
  static Writing& Absent();
  // `writing` is kept exactly as given.
  explicit Writing(std::string writing);

  // has::Writing
  std::string WritingText() const override { return writing_; }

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

  const std::string writing_;  // constant after construction
};

std::shared_ptr<Writing> NewWriting(std::string writing);
// The first Writing capability of `thing`, or the absent Writing. The reference is valid
// while the caller's locks keep the attribute in the Thing's list.
has::Writing& FindWriting(const Thing& thing);

}  // namespace attr
