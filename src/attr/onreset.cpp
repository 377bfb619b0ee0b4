#include "attr/onreset.h"

#include <fmt/format.h>

#include "attr/thing.h"
#include "text/quote.h"
#include "text/unicode.h"

namespace attr {

OnReset& OnReset::Absent() {
  static OnReset* const absent = new OnReset(AbsentTag{});
  return *absent;
}

OnReset::OnReset(std::string_view text) : Kind(false), text_(text::TrimSpace(text)) {}

OnReset::OnReset(AbsentTag) : Kind(true) {}

has::AttributePtr OnReset::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<OnReset>(text_);
}

text::tree::Node* OnReset::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(text_));
}

has::MarshaledField OnReset::Marshal() const {
  if (!Found()) return {};
  return {"onreset", text_};
}

has::AttributePtr OnReset::Unmarshal(std::string_view data) const {
  return NewOnReset(data);
}

std::shared_ptr<OnReset> NewOnReset(std::string_view text) {
  return std::make_shared<OnReset>(text);
}

has::OnReset& FindOnReset(const Thing& thing) {
  return thing.FindAttr<has::OnReset>(OnReset::Absent());
}

}  // namespace attr
