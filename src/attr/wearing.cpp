#include "attr/wearing.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "attr/body.h"
#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {

Wearing& Wearing::Absent() {
  static Wearing* const absent = new Wearing(AbsentTag{});
  return *absent;
}

Wearing::Wearing(std::shared_ptr<const Refs> refs)
    : Kind(false, has::Bit(has::Capability::LoadHook) | has::Bit(has::Capability::ResetHook)),
      refs_(refs ? std::move(refs) : std::make_shared<const Refs>()) {}

Wearing::Wearing(AbsentTag) : Kind(true), refs_(std::make_shared<const Refs>()) {}

has::AttributePtr Wearing::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Wearing>(refs_);
}

text::tree::Node* Wearing::Dump(text::tree::Node* node) const {
  std::string refs;
  for (const std::string& ref : *refs_) {
    if (!refs.empty()) refs.push_back(' ');
    refs.append(text::Quote(ref));
  }
  return node->Append("{} {} - [{}]", fmt::ptr(this), TypeName(), refs);
}

has::MarshaledField Wearing::Marshal() const {
  if (!Found()) return {};
  std::vector<std::string> uids;
  if (const Thing* owner = Parent(); owner != nullptr) {
    for (const ThingPtr& item : FindBody(*owner).Wearing()) uids.push_back(item->UID());
  }
  return {"wearing", recordjar::encode::KeywordList(uids)};
}

has::AttributePtr Wearing::Unmarshal(std::string_view data) const {
  return std::make_shared<Wearing>(
      std::make_shared<const Refs>(recordjar::decode::KeywordList(data)));
}

void Wearing::LoadHook() {
  if (Found()) EquipFromInventory(Parent(), *refs_, Body::wearing, true);
}

void Wearing::ResetHook() {
  if (Found()) EquipFromInventory(Parent(), *refs_, Body::wearing, false);
}

std::shared_ptr<Wearing> NewWearing(std::vector<std::string> refs) {
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  return std::make_shared<Wearing>(std::make_shared<const Wearing::Refs>(std::move(refs)));
}

has::Wearing& FindWearing(const Thing& thing) {
  return thing.FindAttr<has::Wearing>(Wearing::Absent());
}

}  // namespace attr
