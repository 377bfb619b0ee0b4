/*
 * Implements the text that can be read on a Thing, together with the one shared object that stands
 * for having none. The constructors pass Kind true for the absent object alone; DescriptionText
 * and Marshal test Found() and answer empty for it, while Copy hands out that same object again.
 */
#include "attr/writing.h"

#include <fmt/format.h>

#include <utility>

#include "attr/thing.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {

Writing& Writing::Absent() {
  // Allocated once and never deleted, so a reference to it stays valid even while static objects
  // are destroyed at exit.
  static Writing* const absent = new Writing(AbsentTag{});
  return *absent;
}

Writing::Writing(std::string_view writing) : Kind(false), writing_(writing) {}

Writing::Writing(internal::SharedText writing) : Kind(false), writing_(std::move(writing)) {}

Writing::Writing(AbsentTag) : Kind(true) {}

std::string Writing::DescriptionText() const {
  if (!Found()) return {};
  // What is written is for reading, not for looking at.
  return "It has something written on it.";
}

has::AttributePtr Writing::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Writing>(internal::SharedText(writing_));
}

text::tree::Node* Writing::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(writing_.View()));
}

has::MarshaledField Writing::Marshal() const {
  if (!Found()) return {};
  // Only the saved form loses its surrounding white space; WritingText still answers the text as
  // it was given.
  return {"writing", std::string(text::TrimSpace(writing_.View()))};
}

// Reads nothing from this object, so the absent Writing can serve as the prototype that makes real
// ones.
has::AttributePtr Writing::Unmarshal(std::string_view data) const {
  return std::make_shared<Writing>(text::TrimSpace(data));
}

std::shared_ptr<Writing> NewWriting(std::string writing) {
  return std::make_shared<Writing>(std::string_view(writing));
}

has::Writing& FindWriting(const Thing& thing) {
  return thing.FindAttr<has::Writing>(Writing::Absent());
}

}  // namespace attr
