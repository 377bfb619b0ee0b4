#include "attr/description.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {

Description& Description::Absent() {
  static Description* const absent = new Description(AbsentTag{});
  return *absent;
}

Description::Description(std::string_view description)
    : Description(internal::SharedText(description)) {}

Description::Description(internal::SharedText description)
    : Kind(false), description_(std::move(description)) {}

Description::Description(AbsentTag) : Kind(true) {}

has::AttributePtr Description::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Description>(internal::SharedText(description_));
}

text::tree::Node* Description::Dump(text::tree::Node* node) const {
  return node->Append("{} {} - {}", fmt::ptr(this), TypeName(), text::Quote(description_.View()));
}

has::MarshaledField Description::Marshal() const {
  if (!Found()) return {};
  return {"description", recordjar::encode::Bytes(description_.View())};
}

has::AttributePtr Description::Unmarshal(std::string_view data) const {
  return std::make_shared<Description>(std::string_view(recordjar::decode::Bytes(data)));
}

std::shared_ptr<Description> NewDescription(std::string description) {
  return std::make_shared<Description>(std::string_view(description));
}

std::vector<has::Description*> FindAllDescription(const Thing& thing) {
  std::vector<has::Description*> found = thing.FindAttrs<has::Description>();
  // Lists are a handful of entries: moving each real Description to the front in place is
  // cheaper than building a second list.
  for (auto it = found.begin(); it != found.end(); ++it) {
    if (dynamic_cast<const Description*>(*it) == nullptr) continue;
    std::rotate(found.begin(), it, std::next(it));
  }
  return found;
}

}  // namespace attr
