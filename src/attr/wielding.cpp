#include "attr/wielding.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "attr/body.h"
#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"

namespace attr {

Wielding& Wielding::Absent() {
  static Wielding* const absent = new Wielding(AbsentTag{});
  return *absent;
}

Wielding::Wielding(std::shared_ptr<const Refs> refs)
    : Kind(false, has::Bit(has::Capability::LoadHook) | has::Bit(has::Capability::ResetHook)),
      refs_(refs ? std::move(refs) : std::make_shared<const Refs>()) {}

Wielding::Wielding(AbsentTag) : Kind(true), refs_(std::make_shared<const Refs>()) {}

has::AttributePtr Wielding::Copy() const {
  // The absent object is immortal: hand it out without a count to share between threads.
  if (!Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
  return std::make_shared<Wielding>(refs_);
}

text::tree::Node* Wielding::Dump(text::tree::Node* node) const {
  std::string refs;
  for (const std::string& ref : *refs_) {
    if (!refs.empty()) refs.push_back(' ');
    refs.append(text::Quote(ref));
  }
  return node->Append("{} {} - [{}]", fmt::ptr(this), TypeName(), refs);
}

has::MarshaledField Wielding::Marshal() const {
  if (!Found()) return {};
  std::vector<std::string> uids;
  if (const Thing* owner = Parent(); owner != nullptr) {
    for (const ThingPtr& item : FindBody(*owner).Wielding()) uids.push_back(item->UID());
  }
  return {"wielding", recordjar::encode::KeywordList(uids)};
}

has::AttributePtr Wielding::Unmarshal(std::string_view data) const {
  return std::make_shared<Wielding>(
      std::make_shared<const Refs>(recordjar::decode::KeywordList(data)));
}

void Wielding::LoadHook() {
  if (Found()) EquipFromInventory(Parent(), *refs_, Body::wielding, true);
}

void Wielding::ResetHook() {
  if (Found()) EquipFromInventory(Parent(), *refs_, Body::wielding, false);
}

std::shared_ptr<Wielding> NewWielding(std::vector<std::string> refs) {
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  return std::make_shared<Wielding>(std::make_shared<const Wielding::Refs>(std::move(refs)));
}

has::Wielding& FindWielding(const Thing& thing) {
  return thing.FindAttr<has::Wielding>(Wielding::Absent());
}

}  // namespace attr
