#include "attr/oncleanup.h"

#include <fmt/format.h>

#include "attr/thing.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {

OnCleanup& OnCleanup::Absent() {
  static OnCleanup* const absent = new OnCleanup(AbsentTag{});
  return *absent;
}

OnCleanup::OnCleanup(std::string_view text) : Kind(false), text_(text::TrimSpace(text)) {}

OnCleanup::OnCleanup(AbsentTag) : Kind(true) {}

has::AttributePtr OnCleanup::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<OnCleanup>(text_);
}

text::tree::Node* OnCleanup::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(text_));
}

has::MarshaledField OnCleanup::Marshal() const {
  if (!Found()) return {};
  return {"oncleanup", text_};
}

has::AttributePtr OnCleanup::Unmarshal(std::string_view data) const {
  return NewOnCleanup(data);
}

std::shared_ptr<OnCleanup> NewOnCleanup(std::string_view text) {
  return std::make_shared<OnCleanup>(text);
}

has::OnCleanup& FindOnCleanup(const Thing& thing) {
  return thing.FindAttr<has::OnCleanup>(OnCleanup::Absent());
}

}  // namespace attr
