#pragma once
// UsageList: what the holding, wearing and wielding kinds share. Each lists items of its own
// inventory that the owner (a creature, a player) puts to its use once it is loaded, and
// again whenever it comes back by a reset; when a player is saved, the field is written from
// what the body uses now, and the references read are used only by the hooks. They differ
// only in their capability, their names and the use, which the traits give:
//
//   struct wearingTraits {
//     using Interface = has::Wearing;
//     static constexpr std::string_view field = "wearing", typeName = "attr::Wearing";
//     static constexpr Body::usageBits use = Body::wearing;
//     static auto Used(const has::Body& body) { return body.Wearing(); }
//   };
//
// Thread-safety: the references are constant after construction and shared between copies.
// The hooks and Marshal read the owner's body and inventory, which the caller's locks guard.
// The absent object of each kind is immortal and has no references.

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "attr/attribute.h"
#include "attr/body.h"
#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/tree/tree.h"

namespace attr {

template <typename Traits>
class UsageList final : public Kind<typename Traits::Interface> {
  using base = Kind<typename Traits::Interface>;

 public:
  using RefList = std::vector<std::string>;

  // The absent object (Found is false, no references); also the registry's prototype.
  static UsageList& Absent() {
    static UsageList* const absent = new UsageList(std::shared_ptr<const RefList>{}, true);
    return *absent;
  }
  // Shares `refs`, which must be sorted and distinct; null counts as none.
  explicit UsageList(std::shared_ptr<const RefList> refs) : UsageList(std::move(refs), false) {}

  // The references, sorted and distinct, as the kind's New function wants them.
  static std::shared_ptr<UsageList> Of(RefList refs) {
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    return std::make_shared<UsageList>(std::make_shared<const RefList>(std::move(refs)));
  }

  // has::Usage
  const RefList& Refs() const override { return *refs_; }

  // has::Attribute
  // The copy shares the same references.
  has::AttributePtr Copy() const override {
    // The absent object is immortal: hand it out without a count to share between threads.
    if (!this->Found()) return has::AttributePtr(has::AttributePtr{}, &Absent());
    return std::make_shared<UsageList>(refs_);
  }
  text::tree::Node* Dump(text::tree::Node* node) const override {
    std::string refs;
    for (const std::string& ref : *refs_) {
      if (!refs.empty()) refs.push_back(' ');
      refs.append(text::Quote(ref));
    }
    return node->Append("{} {} - [{}]", fmt::ptr(this), TypeName(), refs);
  }
  // The field: the UIDs of what the owner's body uses this way now (none without a body).
  has::MarshaledField Marshal() const override {
    if (!this->Found()) return {};
    std::vector<std::string> uids;
    if (const Thing* owner = this->Parent(); owner != nullptr) {
      for (const ThingPtr& item : Traits::Used(FindBody(*owner))) uids.push_back(item->UID());
    }
    return {std::string(Traits::field), recordjar::encode::KeywordList(uids)};
  }
  // A keyword list of references, so each is named once.
  has::AttributePtr Unmarshal(std::string_view data) const override {
    return std::make_shared<UsageList>(
        std::make_shared<const RefList>(recordjar::decode::KeywordList(data)));
  }
  std::string_view TypeName() const override { return Traits::typeName; }

  // attr::Attribute
  // Puts each referenced item of the owner's inventory to use; what cannot be found, is of
  // the wrong kind, or finds no body is logged and skipped.
  void LoadHook() override {
    if (this->Found()) EquipFromInventory(this->Parent(), *refs_, Traits::use, true);
  }
  // The same, silently.
  void ResetHook() override {
    if (this->Found()) EquipFromInventory(this->Parent(), *refs_, Traits::use, false);
  }

 private:
  UsageList(std::shared_ptr<const RefList> refs, bool absent)
      : base(absent,
             absent ? 0
                    : has::Bit(has::Capability::LoadHook) | has::Bit(has::Capability::ResetHook)),
        refs_(refs ? std::move(refs) : std::make_shared<const RefList>()) {}

  const std::shared_ptr<const RefList> refs_;  // constant after construction, never null
};

}  // namespace attr
