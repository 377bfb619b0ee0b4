/*
 * Builds, copies, saves and finds the marker for fixed scenery. With no state to carry over, a
 * copy or a loaded field is simply a new object. FindNarrative falls back on the shared absent
 * object, which saves as nothing.
 */
#include "attr/narrative.h"

#include <fmt/format.h>

#include "attr/thing.h"

namespace attr {

Narrative& Narrative::Absent() {
  static Narrative* const absent = new Narrative(AbsentTag{});
  return *absent;
}

Narrative::Narrative() : Kind(false) {}

Narrative::Narrative(AbsentTag) : Kind(true) {}

has::AttributePtr Narrative::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Narrative>();
}

text::tree::Node* Narrative::Dump(text::tree::Node* node) const {
  return node->Append("{} {}", fmt::ptr(this), TypeName());
}

has::MarshaledField Narrative::Marshal() const {
  if (!Found()) return {};
  // The empty value is enough: Unmarshal looks only at the field being there.
  return {"narrative", ""};
}

has::AttributePtr Narrative::Unmarshal(std::string_view) const {
  return std::make_shared<Narrative>();
}

std::shared_ptr<Narrative> NewNarrative() {
  return std::make_shared<Narrative>();
}

has::Narrative& FindNarrative(const Thing& thing) {
  return thing.FindAttr<has::Narrative>(Narrative::Absent());
}

}  // namespace attr
