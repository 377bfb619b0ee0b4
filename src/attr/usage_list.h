#pragma once
// UsageList: what the holding, wearing and wielding kinds share. Each lists items of its own
// inventory that the owner (a creature, a player) puts to its use once it is loaded, and
// again whenever it comes back by a reset; when a player is saved, the field is written from
// what the body uses now, and the references read are used only by the hooks. They differ
// only in their capability, the use (its bit and the body's list of it) and their names,
// which the template's arguments give:
//
//   using Wearing =
//       UsageList<has::Wearing, Body::wearing, &has::Body::Wearing, "wearing", "attr::Wearing">;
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
#include "attr/internal/literal.h"
#include "attr/thing.h"
#include "recordjar/decode/decoder.h"
#include "recordjar/encode/encoder.h"
#include "text/quote.h"
#include "text/tree/tree.h"

namespace attr {

// What a body answers for one use: the distinct Things it uses that way now.
using BodyUses = std::vector<ThingPtr> (has::Body::*)() const;

template <typename Interface, Body::usageBits use, BodyUses used, internal::Literal field,
          internal::Literal typeName>
class UsageList final : public Kind<Interface> {
  using base = Kind<Interface>;

 public:
  using RefList = std::vector<std::string>;

  // The absent object (Found is false, no references); also the registry's prototype.
  static UsageList& Absent() {
    static UsageList* const absent = new UsageList(std::shared_ptr<const RefList>{}, true);
    return *absent;
  }
  // Shares `refs`, which must be sorted and distinct; null counts as none.
  explicit UsageList(std::shared_ptr<const RefList> refs) : UsageList(std::move(refs), false) {}

  // The kind's New function: the references, sorted and distinct.
  static std::shared_ptr<UsageList> Of(RefList refs) {
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    return std::make_shared<UsageList>(std::make_shared<const RefList>(std::move(refs)));
  }
  // The kind's Find function: the first attribute of `thing` with the kind's capability, or
  // the absent one. Valid while the caller's locks keep the attribute in the Thing's list.
  static Interface& Find(const Thing& thing) { return thing.FindAttr<Interface>(Absent()); }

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
      for (const ThingPtr& item : (FindBody(*owner).*used)()) uids.push_back(item->UID());
    }
    return {std::string(field.view()), recordjar::encode::KeywordList(uids)};
  }
  // A keyword list of references, so each is named once.
  has::AttributePtr Unmarshal(std::string_view data) const override {
    return std::make_shared<UsageList>(
        std::make_shared<const RefList>(recordjar::decode::KeywordList(data)));
  }
  std::string_view TypeName() const override { return typeName.view(); }

  // attr::Attribute
  // Puts each referenced item of the owner's inventory to use; what cannot be found, is of
  // the wrong kind, or finds no body is logged and skipped.
  void LoadHook() override {
    if (this->Found()) EquipFromInventory(this->Parent(), *refs_, use, true);
  }
  // The same, silently.
  void ResetHook() override {
    if (this->Found()) EquipFromInventory(this->Parent(), *refs_, use, false);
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
