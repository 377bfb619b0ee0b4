#include "attr/holding.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "attr/body.h"
#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {

Holding& Holding::Absent() {
  static Holding* const absent = new Holding(AbsentTag{});
  return *absent;
}

Holding::Holding(std::shared_ptr<const Refs> refs)
    : Kind(false, has::Bit(has::Capability::LoadHook) | has::Bit(has::Capability::ResetHook)),
      refs_(refs ? std::move(refs) : std::make_shared<const Refs>()) {}

Holding::Holding(AbsentTag) : Kind(true), refs_(std::make_shared<const Refs>()) {}

has::AttributePtr Holding::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Holding>(refs_);
}

text::tree::Node* Holding::Dump(text::tree::Node* node) const {
  std::string refs;
  for (const std::string& ref : *refs_) {
    if (!refs.empty()) refs.push_back(' ');
    refs.append(text::Quote(ref));
  }
  return node->Append("{} {} - [{}]", fmt::ptr(this), TypeName(), refs);
}

has::MarshaledField Holding::Marshal() const {
  if (!Found()) return {};
  std::vector<std::string> uids;
  if (const Thing* owner = Parent(); owner != nullptr) {
    for (const ThingPtr& item : FindBody(*owner).Holding()) uids.push_back(item->UID());
  }
  return {"holding", recordjar::encode::KeywordList(uids)};
}

has::AttributePtr Holding::Unmarshal(std::string_view data) const {
  return std::make_shared<Holding>(
      std::make_shared<const Refs>(recordjar::decode::KeywordList(data)));
}

void Holding::LoadHook() {
  if (Found()) EquipFromInventory(Parent(), *refs_, Body::holding, true);
}

void Holding::ResetHook() {
  if (Found()) EquipFromInventory(Parent(), *refs_, Body::holding, false);
}

std::shared_ptr<Holding> NewHolding(std::vector<std::string> refs) {
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  return std::make_shared<Holding>(std::make_shared<const Holding::Refs>(std::move(refs)));
}

has::Holding& FindHolding(const Thing& thing) {
  return thing.FindAttr<has::Holding>(Holding::Absent());
}

}  // namespace attr
